// TQ61850: two classes over the IEC 61850 stack library tq61850c. CTq61850 creates, runs and
// closes the stack and reaches its type and value services; CTq61850Server receives the
// stack's 17 server callbacks through its virtual operations and forwards data access, change
// notification, control replies and time conversions to the stack. Every member forwards to
// the stack and returns its result; the stack checks the arguments (GetTqErr after a failure).
//
// A host derives from CTq61850Server and overrides the callbacks it needs, then:
// CTq61850::Create(..., &server, ...), server.Create(), CTq61850::Loop() as the stack requires,
// CTq61850::Close(). One server receives the callbacks: the last one whose Create ran. The
// callbacks run on the stack's thread; the wrapper has no lock of its own.
#pragma once
#include <tq61850c/tq61850c.h>

#define TQ61850_API __attribute__((visibility("default")))

class CTq61850Server;
class CTq61850Client;  // client side of the stack: not offered by this wrapper

class TQ61850_API CTq61850 {
 public:
  CTq61850();
  CTq61850(const CTq61850&);
  CTq61850& operator=(const CTq61850&);  // copies nothing
  virtual ~CTq61850();

  // Creates the stack: in server mode when server is given (whose owner becomes this object),
  // otherwise in client mode; `client` is not used. Tq61850Create's result.
  int Create(char* modelPath, CTq61850Server* server, CTq61850Client* client, char* iedName, char* apName, int port);
  void Loop();
  void Close();
  int GetTqErr();
  void SetSntpSvrIP(char* ipv4);
  int GetTimeSynced();
  void SetTimeSynced(int synced);
  int GetTypeId(char* name);
  int CreateTypeId(STYPESPEC* typeSpec);
  STYPECTRL* GetTypeCtrl(int typeId);
  int GetVal(byte* data, int len, int typeId, int* count, SVAL* vals);
  int SetVal(int typeId, SVAL* vals, int count, byte* data, int len);
  char* GetExtCfg(char* section, char* key);
};

class TQ61850_API CTq61850Server {
 public:
  CTq61850Server();
  CTq61850Server(const CTq61850Server&);
  CTq61850Server& operator=(const CTq61850Server&);  // copies the owner
  // A destroyed server stops receiving callbacks (they answer 0 until another Create).
  virtual ~CTq61850Server();

  // Registers this object for the stack's callbacks (the last Create wins). Returns 1.
  int Create();
  void Close();

  // Callbacks with their defaults: reads and writes through the stack's defaults, everything
  // else does nothing or refuses (0).
  virtual void OnProcAddr(char* ld, char* ref, char* addr);
  virtual void OnAssociate(char* peer, char* apName, int associated);
  virtual int OnRead(char* ld, char* ref, byte* buf, byte* image, byte fc, int len, int typeId);
  virtual int OnWrite(char* ld, char* ref, byte* buf, byte* image, byte fc, int len, int typeId);
  virtual int OnYkSBO(char* ld, char* ref, byte* ctlVal);
  virtual int OnYkSBOw(char* ld, char* ref, byte* ctlVal, SYKOPER* oper, NADDCAUSE* cause);
  virtual int OnYkOper(char* ld, char* ref, byte* ctlVal, SYKOPER* oper, NADDCAUSE* cause);
  virtual int OnYkCancel(char* ld, char* ref, byte* ctlVal, SYKCANCEL* cancel, NADDCAUSE* cause);
  virtual int OnSgInit(char* ld, byte* numOfSg, byte* actSg);
  virtual int OnSgSetActNo(char* ld, byte sg);
  virtual int OnSgSetEditNo(char* ld, byte sg);
  virtual int OnSgCnfEdit(char* ld, byte sg);
  virtual int OnSgGetData(char* ld, char* ref, byte sg, byte* buf, int len);
  virtual int OnSgSetData(char* ld, char* ref, byte sg, byte* buf, int len);
  virtual int OnGoEna(char* ld, char* cbName, byte enable);
  virtual int OnMsvEna(char* ld, char* cbName, byte enable);
  virtual int OnUsvEna(char* ld, char* cbName, byte enable);

  void InitProcAddr();
  void UtcToSystemTime(UTCTIME* utc, SYSTEMTIME* st);
  void SystemTimeToUtc(SYSTEMTIME* st, UTCTIME* utc);
  void UtcToDtTime(UTCTIME* utc, DTTIME* dt);
  void DtTimeToUtc(DTTIME* dt, UTCTIME* utc);
  byte* GetDataPtr(char* ld, char* ref, byte* fc, int* len);
  int GetDataAddr(char* ld, char* ref, char** addr);
  int GetDataVal(char* ld, char* ref, char** text);
  int GetEnumOrd(char* enumType, char* label);
  int GetAddrIndex(char* addr);
  int NotifyDataChg(char* ld, char* ref, byte trgOps, byte* data, int len);
  int NotifyDataChg(char* addr, byte trgOps, byte* data, int len);
  int NotifyDataChg(int addrIndex, byte trgOps, byte* data, int len);
  int UpdateData(char* ld, char* ref, byte* data, int len);
  int UpdateData(char* addr, byte* data, int len);
  int UpdateData(int addrIndex, byte* data, int len);
  void ReplyYk(char* ld, char* ref, int result, NADDCAUSE cause);
  int SetSgActNo(char* ld, byte sg);
  int ReadDefProc(char* ld, char* ref, byte* buf, byte* image, byte fc, int len, int typeId);
  int WriteDefProc(char* ld, char* ref, byte* buf, byte* image, byte fc, int len, int typeId);

 protected:
  CTq61850* m_Owner = nullptr;  // the stack object whose Create received this server

 private:
  friend class CTq61850;
};
