// The remote client in software: requests that a client would send arrive at the stack through
// these calls. The stack checks them as it would a request from the network (logical device and
// object known, sizes, group numbers) and only then calls the registered server callback, or its
// own default where the server registered none. Used by tests and demos.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <tq61850c/tq61850c.h>

// One data-change report the stack sent in Tq61850Loop.
struct TqSimReport {
  std::string ld;
  std::string ref;
  byte trgOps;
  std::vector<byte> data;
};

enum TqSimCbKind { TQSIM_GOOSE, TQSIM_MSV, TQSIM_USV };

TQ61850C_API void TqSimAssociate(const char* peer, const char* apName, int associated);
// Results: the callback's result, or a negative TQERR_* when the stack rejected the request.
TQ61850C_API int TqSimRead(const char* ld, const char* ref, byte* buf, int len);
TQ61850C_API int TqSimWrite(const char* ld, const char* ref, const byte* data, int len);
// Controls of the control object ld/ref (its value is the object "<ref>.Oper.ctlVal", fc CO).
// *cause gets the server's additional cause (ADDCAUSE_NOT_SUPPORTED when none is registered).
TQ61850C_API int TqSimSelect(const char* ld, const char* ref);
TQ61850C_API int TqSimSelectWithValue(const char* ld, const char* ref, const byte* ctlVal, int len, const SYKOPER& oper,
                                      NADDCAUSE* cause);
TQ61850C_API int TqSimOperate(const char* ld, const char* ref, const byte* ctlVal, int len, const SYKOPER& oper,
                              NADDCAUSE* cause);
TQ61850C_API int TqSimCancel(const char* ld, const char* ref, const SYKCANCEL& cancel, NADDCAUSE* cause);
// Setting groups of ld; groups are numbered 1..number of groups of the model.
TQ61850C_API int TqSimSgInit(const char* ld, byte* numOfSg, byte* actSg);
TQ61850C_API int TqSimSgSelectActive(const char* ld, byte sg);
TQ61850C_API int TqSimSgSelectEdit(const char* ld, byte sg);
TQ61850C_API int TqSimSgConfirmEdit(const char* ld, byte sg);
TQ61850C_API int TqSimSgGetData(const char* ld, const char* ref, byte sg, byte* buf, int len);
TQ61850C_API int TqSimSgSetData(const char* ld, const char* ref, byte sg, const byte* data, int len);
TQ61850C_API int TqSimEnable(TqSimCbKind kind, const char* ld, const char* cbName, byte enable);
// Reports sent so far (taken: the list starts again empty). The list keeps the newest
// kTqSimMaxReports; older ones are dropped and counted (TqSimDroppedReports, since the stack was
// created).
inline constexpr size_t kTqSimMaxReports = 4096;
TQ61850C_API std::vector<TqSimReport> TqSimTakeReports();
TQ61850C_API uint64_t TqSimDroppedReports();
// The last control reply of ld/ref: 1 and its result and cause, or TQERR_NOOBJ when none came.
TQ61850C_API int TqSimLastReply(const char* ld, const char* ref, int* result, NADDCAUSE* cause);
