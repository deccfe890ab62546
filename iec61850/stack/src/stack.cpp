// Life cycle, errors, configuration and data access of the stack.
#include <arpa/inet.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include <ce/debug.h>
#include <tq61850c/sim.h>

#include "stack.h"

namespace tq {
namespace {

std::atomic<int> g_lastError{TQERR_OK};

// Server-mode data functions need a created server; false with the error logged.
bool Serving(Stack& s, const char* fn) {
  if (s.created && s.mode == 1) return true;
  Fail(TQERR_STATE, std::string(fn) + ": no server stack created");
  return false;
}

// Length a data change or write may have for the object: its size, or up to it for strings.
bool FitsObject(const Stack& s, const DataObject& o, const byte* data, int len) {
  const STYPECTRL* t = FindType(s, o.typeId);
  bool isString = t->basicType == TQBT_VISSTRING || t->basicType == TQBT_OCTETSTRING;
  return data && len >= 0 && (isString ? len <= t->size : len == t->size);
}

int ChangeData(Stack& s, DataObject* o, byte trgOps, bool report, byte* data, int len, const char* fn) {
  if (!o) return GetTqErr();
  if (!FitsObject(s, *o, data, len))
    return Fail(TQERR_TYPE, std::string(fn) + ": " + std::to_string(len) + " bytes do not fit " + o->ld + "/" + o->ref);
  if (report && (trgOps == 0 || (trgOps & ~(TQTRG_DCHG | TQTRG_QCHG | TQTRG_DUPD))))
    return Fail(TQERR_ARG, std::string(fn) + ": bad trigger options " + std::to_string(trgOps));
  std::fill(o->image.begin(), o->image.end(), 0);
  std::memcpy(o->image.data(), data, len);
  if (report) s.queued.push_back({o->ld, o->ref, trgOps, o->image});
  return 1;
}

// A data change of the object that `find` looks up under the lock.
template <typename Find>
int Change(const char* fn, Find find, byte trgOps, bool report, byte* data, int len) {
  Stack& s = S();
  std::lock_guard g(s.lock);
  if (!Serving(s, fn)) return GetTqErr();
  return ChangeData(s, find(s), trgOps, report, data, len, fn);
}

// Checks shared by the default read and write; the object or null with the error logged.
DataObject* CheckAccess(Stack& s, const char* fn, char* ld, char* ref, byte* buf, byte* image, byte fc, int len,
                        int typeId) {
  if (!Serving(s, fn)) return nullptr;
  DataObject* o = FindObject(s, ld, ref);
  if (!o) return nullptr;
  if (!buf || len < 0) {
    Fail(TQERR_ARG, std::string(fn) + ": no buffer");
    return nullptr;
  }
  if (image != o->image.data() || fc != o->fc || typeId != o->typeId) {
    Fail(TQERR_TYPE, std::string(fn) + ": image, constraint or type do not belong to " + ld + "/" + ref);
    return nullptr;
  }
  return o;
}

}  // namespace

Stack& S() {
  static Stack s;
  return s;
}

int Fail(int code, const std::string& what) {
  g_lastError = code;
  ce::DebugOutput("[tq61850c] " + what + " (" + TqErrText(code) + ")\r\n");
  return code;
}

}  // namespace tq

using namespace tq;

const char* TqErrText(int code) {
  switch (code) {
    case TQERR_OK: return "no error";
    case TQERR_ARG: return "bad argument";
    case TQERR_STATE: return "stack not in the needed state";
    case TQERR_MODEL: return "bad model file";
    case TQERR_NOOBJ: return "no such object";
    case TQERR_TYPE: return "data does not fit the object";
    case TQERR_ACCESS: return "access refused";
    case TQERR_DUPLICATE: return "already defined";
    default: return "unknown error";
  }
}

extern "C" {

int Tq61850Create(int mode, char* modelPath, char* iedName, char* apName, int port) {
  if (mode != 0 && mode != 1) return Fail(TQERR_ARG, "Tq61850Create: mode must be 0 (client) or 1 (server)");
  if (!apName || !*apName || port < 1 || port > 65535)
    return Fail(TQERR_ARG, "Tq61850Create: bad access point or port");
  if (mode == 1 && (!modelPath || !iedName))
    return Fail(TQERR_ARG, "Tq61850Create: a server needs a model file and an IED name");
  Stack& s = S();
  std::lock_guard g(s.lock);
  if (s.created) return Fail(TQERR_STATE, "Tq61850Create: stack already created");
  ResetTypes(s);
  s.model = Model{};
  if (mode == 1) {
    int r = LoadModel(modelPath, iedName, s);
    if (r < 0) {
      s.model = Model{};
      s.types.clear();
      return r;
    }
  }
  s.mode = mode;
  s.created = true;
  g_lastError = TQERR_OK;
  return 1;
}

void Tq61850Loop() {
  Stack& s = S();
  std::lock_guard g(s.lock);
  if (!s.created) {
    Fail(TQERR_STATE, "Tq61850Loop: no stack created");
    return;
  }
  for (auto& r : s.queued) s.sent.push_back(std::move(r));
  s.queued.clear();
  for (; s.sent.size() > kTqSimMaxReports; ++s.droppedReports) s.sent.pop_front();
}

void Tq61850Close() {
  Stack& s = S();
  std::lock_guard g(s.lock);
  s.created = false;
  s.mode = 0;
  s.model = Model{};
  s.types.clear();
  s.cb = Callbacks{};
  s.queued.clear();
  s.sent.clear();
  s.droppedReports = 0;
}

int GetTqErr() { return g_lastError; }

void SetSntpSvrIP(char* ipv4) {
  in_addr a;
  if (!ipv4 || inet_pton(AF_INET, ipv4, &a) != 1) {
    Fail(TQERR_ARG, std::string("SetSntpSvrIP: not an IPv4 address: ") + (ipv4 ? ipv4 : "(null)"));
    return;
  }
  std::lock_guard g(S().lock);
  S().sntpServer = ipv4;
}

int GetTimeSynced() {
  std::lock_guard g(S().lock);
  return S().timeSynced;
}

void SetTimeSynced(int synced) {
  std::lock_guard g(S().lock);
  S().timeSynced = synced ? 1 : 0;
}

char* GetExtCfg(char* section, char* key) {
  if (!section || !key) {
    Fail(TQERR_ARG, "GetExtCfg: null section or key");
    return nullptr;
  }
  Stack& s = S();
  std::lock_guard g(s.lock);
  auto sec = s.model.cfg.find(section);
  if (sec == s.model.cfg.end() || !sec->second.count(key)) {
    Fail(TQERR_NOOBJ, std::string("GetExtCfg: no ") + section + "/" + key);
    return nullptr;
  }
  return sec->second[key].data();
}

void InitProcAddr() {
  Stack& s = S();
  TQ_PROCADDR_FUNC f;
  std::vector<DataObject*> objects;
  {
    std::lock_guard g(s.lock);
    if (!Serving(s, "InitProcAddr")) return;
    f = s.cb.procAddr;
    for (size_t i : s.model.byAddrIndex) objects.push_back(&s.model.objects[i]);
  }
  if (!f) return;
  for (DataObject* o : objects) f(o->ld.data(), o->ref.data(), o->addr.data());
}

byte* GetDataPtr(char* ld, char* ref, byte* fc, int* len) {
  Stack& s = S();
  std::lock_guard g(s.lock);
  if (!Serving(s, "GetDataPtr")) return nullptr;
  DataObject* o = FindObject(s, ld, ref);
  if (!o) return nullptr;
  if (fc) *fc = o->fc;
  if (len) *len = static_cast<int>(o->image.size());
  return o->image.data();
}

int GetDataAddr(char* ld, char* ref, char** addr) {
  Stack& s = S();
  std::lock_guard g(s.lock);
  if (!addr) return Fail(TQERR_ARG, "GetDataAddr: null output");
  *addr = nullptr;
  if (!Serving(s, "GetDataAddr")) return GetTqErr();
  DataObject* o = FindObject(s, ld, ref);
  if (!o) return GetTqErr();
  if (o->addrIndex < 0) return Fail(TQERR_NOOBJ, std::string("GetDataAddr: no address for ") + ld + "/" + ref);
  *addr = o->addr.data();
  return o->addrIndex;
}

int GetDataVal(char* ld, char* ref, char** text) {
  Stack& s = S();
  std::lock_guard g(s.lock);
  if (!text) return Fail(TQERR_ARG, "GetDataVal: null output");
  *text = nullptr;
  if (!Serving(s, "GetDataVal")) return GetTqErr();
  DataObject* o = FindObject(s, ld, ref);
  if (!o) return GetTqErr();
  o->text = FormatValue(*FindType(s, o->typeId), o->image);
  *text = o->text.data();
  return static_cast<int>(o->text.size());
}

int GetEnumOrd(char* enumType, char* label) {
  if (!enumType || !label) return Fail(TQERR_ARG, "GetEnumOrd: null type or label");
  Stack& s = S();
  std::lock_guard g(s.lock);
  auto e = s.model.enums.find(enumType);
  if (e == s.model.enums.end() || !e->second.count(label))
    return Fail(TQERR_NOOBJ, std::string("GetEnumOrd: no label ") + label + " in " + enumType);
  return e->second[label];
}

int GetAddrIndex(char* addr) {
  Stack& s = S();
  std::lock_guard g(s.lock);
  if (!Serving(s, "GetAddrIndex")) return GetTqErr();
  DataObject* o = FindObjectByAddr(s, addr);
  return o ? o->addrIndex : GetTqErr();
}

int NotifyDataChgByName(char* ld, char* ref, byte trgOps, byte* data, int len) {
  return Change(
      "NotifyDataChgByName", [&](Stack& s) { return FindObject(s, ld, ref); }, trgOps, true, data, len);
}

int NotifyDataChgByAddr(char* addr, byte trgOps, byte* data, int len) {
  return Change(
      "NotifyDataChgByAddr", [&](Stack& s) { return FindObjectByAddr(s, addr); }, trgOps, true, data, len);
}

int NotifyDataChgByAddrIndex(int index, byte trgOps, byte* data, int len) {
  return Change(
      "NotifyDataChgByAddrIndex", [&](Stack& s) { return FindObjectByIndex(s, index); }, trgOps, true, data, len);
}

int UpdateDataByName(char* ld, char* ref, byte* data, int len) {
  return Change(
      "UpdateDataByName", [&](Stack& s) { return FindObject(s, ld, ref); }, 0, false, data, len);
}

int UpdateDataByAddr(char* addr, byte* data, int len) {
  return Change(
      "UpdateDataByAddr", [&](Stack& s) { return FindObjectByAddr(s, addr); }, 0, false, data, len);
}

int UpdateDataByAddrIndex(int index, byte* data, int len) {
  return Change(
      "UpdateDataByAddrIndex", [&](Stack& s) { return FindObjectByIndex(s, index); }, 0, false, data, len);
}

void ReplyYk(char* ld, char* ref, int result, NADDCAUSE cause) {
  Stack& s = S();
  std::lock_guard g(s.lock);
  if (!Serving(s, "ReplyYk")) return;
  if (!ref) {
    Fail(TQERR_ARG, "ReplyYk: null reference");
    return;
  }
  DataObject* o = FindObject(s, ld, (std::string(ref) + ".Oper.ctlVal").c_str());
  if (!o) return;
  o->replied = true;
  o->replyResult = result ? 1 : 0;
  o->replyCause = cause;
}

int SetSgActNo(char* ld, byte sg) {
  Stack& s = S();
  std::lock_guard g(s.lock);
  if (!Serving(s, "SetSgActNo")) return GetTqErr();
  LogicalDevice* d = FindLd(s, ld);
  if (!d) return GetTqErr();
  if (sg < 1 || sg > d->numOfSg)
    return Fail(TQERR_ARG, std::string("SetSgActNo: ") + ld + " has no setting group " + std::to_string(sg));
  d->actSg = sg;
  return 1;
}

int ReadDefProc(char* ld, char* ref, byte* buf, byte* image, byte fc, int len, int typeId) {
  Stack& s = S();
  std::lock_guard g(s.lock);
  DataObject* o = CheckAccess(s, "ReadDefProc", ld, ref, buf, image, fc, len, typeId);
  if (!o) return GetTqErr();
  int size = static_cast<int>(o->image.size());
  if (len < size) return Fail(TQERR_ARG, "ReadDefProc: buffer of " + std::to_string(len) + " bytes is too small");
  std::memcpy(buf, o->image.data(), size);
  return size;
}

int WriteDefProc(char* ld, char* ref, byte* buf, byte* image, byte fc, int len, int typeId) {
  Stack& s = S();
  std::lock_guard g(s.lock);
  DataObject* o = CheckAccess(s, "WriteDefProc", ld, ref, buf, image, fc, len, typeId);
  if (!o) return GetTqErr();
  if (fc != TQFC_SP && fc != TQFC_SV && fc != TQFC_CF && fc != TQFC_DC && fc != TQFC_SE)
    return Fail(TQERR_ACCESS, std::string("WriteDefProc: ") + ld + "/" + ref + " is not writable");
  int r = ChangeData(s, o, 0, false, buf, len, "WriteDefProc");
  return r < 0 ? r : len;
}

#define TQ_REGISTER(fn, member, type) \
  void fn(type f) {                   \
    std::lock_guard g(S().lock);      \
    S().cb.member = f;                \
  }
TQ_REGISTER(SetProcAddrFunc, procAddr, TQ_PROCADDR_FUNC)
TQ_REGISTER(SetAssociateFunc, associate, TQ_ASSOCIATE_FUNC)
TQ_REGISTER(SetReadFunc, read, TQ_RW_FUNC)
TQ_REGISTER(SetWriteFunc, write, TQ_RW_FUNC)
TQ_REGISTER(SetYkSBOFunc, sbo, TQ_SBO_FUNC)
TQ_REGISTER(SetYkSBOwFunc, sbow, TQ_OPER_FUNC)
TQ_REGISTER(SetYkOperFunc, oper, TQ_OPER_FUNC)
TQ_REGISTER(SetYkCancelFunc, cancel, TQ_CANCEL_FUNC)
TQ_REGISTER(SetSgInitFunc, sgInit, TQ_SGINIT_FUNC)
TQ_REGISTER(SetSgSetActNoFunc, sgSetActNo, TQ_SGNO_FUNC)
TQ_REGISTER(SetSgSetEditNoFunc, sgSetEditNo, TQ_SGNO_FUNC)
TQ_REGISTER(SetSgCnfEditFunc, sgCnfEdit, TQ_SGNO_FUNC)
TQ_REGISTER(SetSgGetDataFunc, sgGetData, TQ_SGDATA_FUNC)
TQ_REGISTER(SetSgSetDataFunc, sgSetData, TQ_SGDATA_FUNC)
TQ_REGISTER(SetGoEnaFunc, goEna, TQ_ENA_FUNC)
TQ_REGISTER(SetMsvEnaFunc, msvEna, TQ_ENA_FUNC)
TQ_REGISTER(SetUsvEnaFunc, usvEna, TQ_ENA_FUNC)
#undef TQ_REGISTER

}  // extern "C"
