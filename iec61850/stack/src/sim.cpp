// Requests of the remote client in software: checked as the stack checks network requests,
// then handed to the registered callbacks outside the stack's lock.
#include <cstring>

#include <tq61850c/sim.h>

#include "stack.h"

using namespace tq;

namespace {

char* Text(const char* s) { return const_cast<char*>(s); }

// A request's target, copied under the lock so the callback runs without it.
struct Target {
  DataObject* object = nullptr;
  Callbacks cb;
};

Target Find(const char* fn, const char* ld, const char* ref) {
  Stack& s = S();
  std::lock_guard g(s.lock);
  Target t;
  if (s.created && s.mode == 1) {
    t.object = FindObject(s, ld, ref);
    t.cb = s.cb;
  } else {
    Fail(TQERR_STATE, std::string(fn) + ": no server stack created");
  }
  return t;
}

// Setting-group requests: the device and group number checked; null callbacks copied.
int CheckSg(const char* fn, const char* ld, int sg, Callbacks* cb) {
  Stack& s = S();
  std::lock_guard g(s.lock);
  if (!s.created || s.mode != 1) return Fail(TQERR_STATE, std::string(fn) + ": no server stack created");
  LogicalDevice* d = FindLd(s, ld);
  if (!d) return GetTqErr();
  if (d->numOfSg == 0) return Fail(TQERR_NOOBJ, std::string(fn) + ": " + ld + " has no setting groups");
  if (sg != 0 && sg > d->numOfSg) return Fail(TQERR_ARG, std::string(fn) + ": no setting group " + std::to_string(sg));
  *cb = s.cb;
  return 1;
}

int Control(const char* fn, TQ_OPER_FUNC Callbacks::*which, const char* ld, const char* ref, const byte* ctlVal,
            int len, const SYKOPER& oper, NADDCAUSE* cause) {
  if (!ref || !cause) return Fail(TQERR_ARG, std::string(fn) + ": null reference or cause");
  *cause = ADDCAUSE_UNKNOWN;
  Target t = Find(fn, ld, (std::string(ref) + ".Oper.ctlVal").c_str());
  if (!t.object) return GetTqErr();
  if (!ctlVal || len != static_cast<int>(t.object->image.size()))
    return Fail(TQERR_TYPE, std::string(fn) + ": control value does not fit " + ref);
  TQ_OPER_FUNC f = t.cb.*which;
  if (!f) {
    *cause = ADDCAUSE_NOT_SUPPORTED;
    return 0;
  }
  std::vector<byte> value(ctlVal, ctlVal + len);
  SYKOPER copy = oper;
  return f(Text(ld), Text(ref), value.data(), &copy, cause);
}

int Transfer(const char* fn, bool write, const char* ld, const char* ref, byte* buf, int len) {
  Target t = Find(fn, ld, ref);
  if (!t.object) return GetTqErr();
  if (!buf || len < 0) return Fail(TQERR_ARG, std::string(fn) + ": no buffer");
  TQ_RW_FUNC f = write ? (t.cb.write ? t.cb.write : WriteDefProc) : (t.cb.read ? t.cb.read : ReadDefProc);
  return f(Text(ld), Text(ref), buf, t.object->image.data(), t.object->fc, len, t.object->typeId);
}

int SgNumber(const char* fn, TQ_SGNO_FUNC Callbacks::*which, const char* ld, byte sg) {
  Callbacks cb;
  if (sg == 0) return Fail(TQERR_ARG, std::string(fn) + ": setting groups are numbered from 1");
  int r = CheckSg(fn, ld, sg, &cb);
  if (r < 0) return r;
  TQ_SGNO_FUNC f = cb.*which;
  return f ? f(Text(ld), sg) : 0;
}

int SgData(const char* fn, TQ_SGDATA_FUNC Callbacks::*which, const char* ld, const char* ref, byte sg, byte* buf,
           int len) {
  Callbacks cb;
  if (sg == 0) return Fail(TQERR_ARG, std::string(fn) + ": setting groups are numbered from 1");
  int r = CheckSg(fn, ld, sg, &cb);
  if (r < 0) return r;
  Target t = Find(fn, ld, ref);
  if (!t.object) return GetTqErr();
  if (t.object->fc != TQFC_SG && t.object->fc != TQFC_SE)
    return Fail(TQERR_TYPE, std::string(fn) + ": " + ref + " is not a setting");
  if (!buf || len != static_cast<int>(t.object->image.size()))
    return Fail(TQERR_TYPE, std::string(fn) + ": buffer does not fit " + ref);
  TQ_SGDATA_FUNC f = cb.*which;
  return f ? f(Text(ld), Text(ref), sg, buf, len) : 0;
}

}  // namespace

void TqSimAssociate(const char* peer, const char* apName, int associated) {
  TQ_ASSOCIATE_FUNC f;
  {
    std::lock_guard g(S().lock);
    f = S().cb.associate;
  }
  if (!peer || !apName) {
    Fail(TQERR_ARG, "TqSimAssociate: null peer or access point");
    return;
  }
  if (f) f(Text(peer), Text(apName), associated ? 1 : 0);
}

int TqSimRead(const char* ld, const char* ref, byte* buf, int len) {
  return Transfer("TqSimRead", false, ld, ref, buf, len);
}

int TqSimWrite(const char* ld, const char* ref, const byte* data, int len) {
  std::vector<byte> copy;
  if (data && len > 0) copy.assign(data, data + len);
  return Transfer("TqSimWrite", true, ld, ref, data ? copy.data() : nullptr, len);
}

int TqSimSelect(const char* ld, const char* ref) {
  if (!ref) return Fail(TQERR_ARG, "TqSimSelect: null reference");
  Target t = Find("TqSimSelect", ld, (std::string(ref) + ".Oper.ctlVal").c_str());
  if (!t.object) return GetTqErr();
  return t.cb.sbo ? t.cb.sbo(Text(ld), Text(ref), t.object->image.data()) : 0;
}

int TqSimSelectWithValue(const char* ld, const char* ref, const byte* ctlVal, int len, const SYKOPER& oper,
                         NADDCAUSE* cause) {
  return Control("TqSimSelectWithValue", &Callbacks::sbow, ld, ref, ctlVal, len, oper, cause);
}

int TqSimOperate(const char* ld, const char* ref, const byte* ctlVal, int len, const SYKOPER& oper, NADDCAUSE* cause) {
  return Control("TqSimOperate", &Callbacks::oper, ld, ref, ctlVal, len, oper, cause);
}

int TqSimCancel(const char* ld, const char* ref, const SYKCANCEL& cancel, NADDCAUSE* cause) {
  if (!ref || !cause) return Fail(TQERR_ARG, "TqSimCancel: null reference or cause");
  *cause = ADDCAUSE_UNKNOWN;
  Target t = Find("TqSimCancel", ld, (std::string(ref) + ".Oper.ctlVal").c_str());
  if (!t.object) return GetTqErr();
  if (!t.cb.cancel) {
    *cause = ADDCAUSE_NOT_SUPPORTED;
    return 0;
  }
  SYKCANCEL copy = cancel;
  return t.cb.cancel(Text(ld), Text(ref), t.object->image.data(), &copy, cause);
}

int TqSimSgInit(const char* ld, byte* numOfSg, byte* actSg) {
  if (!numOfSg || !actSg) return Fail(TQERR_ARG, "TqSimSgInit: null output");
  Callbacks cb;
  int r = CheckSg("TqSimSgInit", ld, 0, &cb);
  if (r < 0) return r;
  *numOfSg = *actSg = 0;
  return cb.sgInit ? cb.sgInit(Text(ld), numOfSg, actSg) : 0;
}

int TqSimSgSelectActive(const char* ld, byte sg) {
  int r = SgNumber("TqSimSgSelectActive", &Callbacks::sgSetActNo, ld, sg);
  return r == 1 ? SetSgActNo(Text(ld), sg) : r;
}

int TqSimSgSelectEdit(const char* ld, byte sg) {
  return SgNumber("TqSimSgSelectEdit", &Callbacks::sgSetEditNo, ld, sg);
}

int TqSimSgConfirmEdit(const char* ld, byte sg) {
  return SgNumber("TqSimSgConfirmEdit", &Callbacks::sgCnfEdit, ld, sg);
}

int TqSimSgGetData(const char* ld, const char* ref, byte sg, byte* buf, int len) {
  return SgData("TqSimSgGetData", &Callbacks::sgGetData, ld, ref, sg, buf, len);
}

int TqSimSgSetData(const char* ld, const char* ref, byte sg, const byte* data, int len) {
  std::vector<byte> copy;
  if (data && len > 0) copy.assign(data, data + len);
  return SgData("TqSimSgSetData", &Callbacks::sgSetData, ld, ref, sg, data ? copy.data() : nullptr, len);
}

int TqSimEnable(TqSimCbKind kind, const char* ld, const char* cbName, byte enable) {
  if (!cbName || enable > 1) return Fail(TQERR_ARG, "TqSimEnable: null control block or bad enable value");
  TQ_ENA_FUNC f;
  {
    Stack& s = S();
    std::lock_guard g(s.lock);
    if (!s.created || s.mode != 1) return Fail(TQERR_STATE, "TqSimEnable: no server stack created");
    if (!FindLd(s, ld)) return GetTqErr();
    f = kind == TQSIM_GOOSE ? s.cb.goEna : kind == TQSIM_MSV ? s.cb.msvEna : s.cb.usvEna;
  }
  return f ? f(Text(ld), Text(cbName), enable) : 0;
}

std::vector<TqSimReport> TqSimTakeReports() {
  Stack& s = S();
  std::lock_guard g(s.lock);
  std::vector<TqSimReport> out;
  for (auto& r : s.sent) out.push_back({r.ld, r.ref, r.trgOps, r.data});
  s.sent.clear();
  return out;
}

uint64_t TqSimDroppedReports() {
  Stack& s = S();
  std::lock_guard g(s.lock);
  return s.droppedReports;
}

int TqSimLastReply(const char* ld, const char* ref, int* result, NADDCAUSE* cause) {
  if (!ref || !result || !cause) return Fail(TQERR_ARG, "TqSimLastReply: null argument");
  Stack& s = S();
  std::lock_guard g(s.lock);
  DataObject* o = FindObject(s, ld, (std::string(ref) + ".Oper.ctlVal").c_str());
  if (!o) return GetTqErr();
  if (!o->replied) return Fail(TQERR_NOOBJ, std::string("TqSimLastReply: no reply for ") + ref);
  *result = o->replyResult;
  *cause = o->replyCause;
  return 1;
}
