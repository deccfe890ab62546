// Inner state of the stack: one instance per process, guarded by one mutex.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <tq61850c/tq61850c.h>

namespace tq {

struct DataObject {
  std::string ld;
  std::string ref;
  byte fc = 0;
  int typeId = 0;
  std::string addr;  // empty: none
  int addrIndex = -1;
  std::vector<byte> image;
  std::string text;      // GetDataVal's last text
  bool replied = false;  // control objects: last reply
  int replyResult = 0;
  NADDCAUSE replyCause = ADDCAUSE_UNKNOWN;
};

struct LogicalDevice {
  int numOfSg = 0;  // 0: no setting groups
  int actSg = 0;
};

struct Callbacks {
  TQ_PROCADDR_FUNC procAddr = nullptr;
  TQ_ASSOCIATE_FUNC associate = nullptr;
  TQ_RW_FUNC read = nullptr;
  TQ_RW_FUNC write = nullptr;
  TQ_SBO_FUNC sbo = nullptr;
  TQ_OPER_FUNC sbow = nullptr;
  TQ_OPER_FUNC oper = nullptr;
  TQ_CANCEL_FUNC cancel = nullptr;
  TQ_SGINIT_FUNC sgInit = nullptr;
  TQ_SGNO_FUNC sgSetActNo = nullptr;
  TQ_SGNO_FUNC sgSetEditNo = nullptr;
  TQ_SGNO_FUNC sgCnfEdit = nullptr;
  TQ_SGDATA_FUNC sgGetData = nullptr;
  TQ_SGDATA_FUNC sgSetData = nullptr;
  TQ_ENA_FUNC goEna = nullptr;
  TQ_ENA_FUNC msvEna = nullptr;
  TQ_ENA_FUNC usvEna = nullptr;
};

struct Model {
  std::string ied;
  std::map<std::string, LogicalDevice> lds;
  std::vector<DataObject> objects;                          // stable after loading
  std::map<std::string, size_t> byName;                     // "ld/ref" -> objects index
  std::vector<size_t> byAddrIndex;                          // address index -> objects index
  std::map<std::string, std::map<std::string, int>> enums;  // type -> label -> ordinal
  std::map<std::string, std::map<std::string, std::string>> cfg;
};

struct Report {
  std::string ld, ref;
  byte trgOps;
  std::vector<byte> data;
};

struct Stack {
  std::recursive_mutex lock;
  bool created = false;
  int mode = 0;
  Model model;
  std::vector<STYPECTRL> types;  // index = id - 1
  Callbacks cb;
  std::string sntpServer;
  int timeSynced = 0;
  std::vector<Report> queued;
  std::deque<Report> sent;      // not yet taken by the client, at most kTqSimMaxReports
  uint64_t droppedReports = 0;  // the oldest sent ones dropped to keep that bound
};

Stack& S();

// Records the error as the last one, says it once in the debug output and returns it.
int Fail(int code, const std::string& what);

// Types (types.cpp).
void ResetTypes(Stack& s);
const STYPECTRL* FindType(const Stack& s, int id);
int FindTypeId(const Stack& s, const std::string& name);
std::string FormatValue(const STYPECTRL& type, const std::vector<byte>& image);

// Model file (model.cpp). Result 1 or a negative code, logged.
int LoadModel(const std::string& path, const std::string& iedName, Stack& s);

// Lookups under the lock; null with the error logged.
DataObject* FindObject(Stack& s, const char* ld, const char* ref);
DataObject* FindObjectByAddr(Stack& s, const char* addr);
DataObject* FindObjectByIndex(Stack& s, int index);
LogicalDevice* FindLd(Stack& s, const char* ld);

}  // namespace tq
