// tq61850c: the IEC 61850 stack library in software. It holds a server's data model in memory
// (loaded from a model file, see README.md), its data image, types and values, setting groups,
// control replies and queued data-change reports, and calls the host's registered server
// callbacks. It serves no network protocol: sim.h stands in for the remote client.
//
// Results: functions returning int give a value >= 0 on success (1, an id, an index, a length or
// an ordinal as stated) and a negative TQERR_* code on failure. Every failure is also kept as
// the last error (GetTqErr) and said once in the debug output with the tag "[tq61850c]".
// Functions without a result report failures the same way and leave their outputs zeroed.
// Every function is safe to call from any thread; callbacks are called without the stack's
// lock held, so they may call back into the stack.
#pragma once
#include <cstdint>

#include <ce/time.h>

#define TQ61850C_API __attribute__((visibility("default")))

using byte = uint8_t;

// Error codes (GetTqErr, negative results).
enum : int {
  TQERR_OK = 0,
  TQERR_ARG = -1,        // null pointer, bad length, value out of range
  TQERR_STATE = -2,      // stack not created, already created, or not in server mode
  TQERR_MODEL = -3,      // model file missing or malformed
  TQERR_NOOBJ = -4,      // no such logical device, object, address, type or enumeration
  TQERR_TYPE = -5,       // data does not fit the object's type or functional constraint
  TQERR_ACCESS = -6,     // functional constraint not writable, or the callback refused
  TQERR_DUPLICATE = -7,  // type name already defined
};
TQ61850C_API const char* TqErrText(int code);

// Basic types of data attributes; the byte image of each is fixed-size, native byte order.
enum : int {
  TQBT_BOOLEAN = 1,  // 1 byte, 0 or 1
  TQBT_INT8,         // 1
  TQBT_INT16,        // 2
  TQBT_INT32,        // 4
  TQBT_INT64,        // 8
  TQBT_INT8U,        // 1
  TQBT_INT16U,       // 2
  TQBT_INT32U,       // 4
  TQBT_FLOAT32,      // 4
  TQBT_FLOAT64,      // 8
  TQBT_ENUM,         // 4, signed ordinal
  TQBT_QUALITY,      // 2, quality bits
  TQBT_TIMESTAMP,    // sizeof(UTCTIME)
  TQBT_VISSTRING,    // size given by the type, NUL-padded text
  TQBT_OCTETSTRING,  // size given by the type
};

// Functional constraints.
enum : byte { TQFC_ST = 1, TQFC_MX, TQFC_SP, TQFC_SV, TQFC_CF, TQFC_DC, TQFC_SG, TQFC_SE, TQFC_CO };

// Trigger options of a data change (NotifyDataChg*), any combination but none.
enum : byte { TQTRG_DCHG = 0x01, TQTRG_QCHG = 0x02, TQTRG_DUPD = 0x04 };

// Description of a new data type for CreateTypeId.
struct STYPESPEC {
  const char* name;  // unique, 1..63 characters
  int basicType;     // TQBT_*
  int size;          // bytes: strings 1..255; ignored (fixed) for the other basic types
};

// Data-type control record (GetTypeCtrl); owned by the stack, valid until Tq61850Close.
struct STYPECTRL {
  int id;
  char name[64];
  int basicType;
  int size;
};

// UTC time of the protocol: seconds since 1970-01-01 UTC, a 24-bit binary fraction of the
// second and the time-quality byte.
struct UTCTIME {
  uint32_t secondSinceEpoch;
  uint32_t fractionOfSecond;  // 0 .. 0xFFFFFF
  byte timeQuality;
};

// A date-time on the file-time scale: 100-ns intervals since 1601-01-01 UTC.
class DTTIME {
 public:
  uint64_t m_FileTime = 0;
};

// One value of a basic type (GetVal/SetVal). Integers, enumerations, booleans and quality use
// `i`, floats `f`, time stamps `t`, strings `s` with `len` bytes.
struct SVAL {
  int basicType;
  int64_t i;
  double f;
  UTCTIME t;
  int len;
  byte s[256];
};

// Origin and timing of a control operation (select with value, operate).
struct SYKOPER {
  byte orCat;        // originator category
  char orIdent[65];  // originator identification, NUL-terminated
  byte ctlNum;
  UTCTIME operTm;  // 0 seconds: operate at once
  UTCTIME t;
  byte test;
  byte check;  // synchrocheck / interlock-check bits
};

struct SYKCANCEL {
  byte orCat;
  char orIdent[65];
  byte ctlNum;
  UTCTIME t;
  byte test;
};

// Additional cause of a control reply (names of the protocol's AddCause).
enum NADDCAUSE : int {
  ADDCAUSE_UNKNOWN = 0,
  ADDCAUSE_NOT_SUPPORTED = 1,
  ADDCAUSE_BLOCKED_BY_SWITCHING_HIERARCHY = 2,
  ADDCAUSE_SELECT_FAILED = 3,
  ADDCAUSE_INVALID_POSITION = 4,
  ADDCAUSE_POSITION_REACHED = 5,
  ADDCAUSE_PARAMETER_CHANGE_IN_EXECUTION = 6,
  ADDCAUSE_STEP_LIMIT = 7,
  ADDCAUSE_BLOCKED_BY_MODE = 8,
  ADDCAUSE_BLOCKED_BY_PROCESS = 9,
  ADDCAUSE_BLOCKED_BY_INTERLOCKING = 10,
  ADDCAUSE_BLOCKED_BY_SYNCHROCHECK = 11,
  ADDCAUSE_COMMAND_ALREADY_IN_EXECUTION = 12,
  ADDCAUSE_BLOCKED_BY_HEALTH = 13,
  ADDCAUSE_ONE_OF_N_CONTROL = 14,
  ADDCAUSE_ABORTION_BY_CANCEL = 15,
  ADDCAUSE_TIME_LIMIT_OVER = 16,
  ADDCAUSE_ABORTION_BY_TRIP = 17,
  ADDCAUSE_OBJECT_NOT_SELECTED = 18,
};

// Server callbacks. Names are the logical device (ld) and the object reference inside it
// (ref, "LNName.DO.DA"). Control callbacks get the control object's reference ("CSWI1.Pos").
using TQ_PROCADDR_FUNC = void (*)(char* ld, char* ref, char* addr);  // InitProcAddr, per object with an address
using TQ_ASSOCIATE_FUNC = void (*)(char* peer, char* apName, int associated);  // 1 associated, 0 released
// Read and write: buf the client's value, image the object's data image, len the bytes of buf,
// typeId the object's type. Result: bytes transferred (>= 0) or a negative TQERR_*.
using TQ_RW_FUNC = int (*)(char* ld, char* ref, byte* buf, byte* image, byte fc, int len, int typeId);
// Controls: ctlVal the requested value image; result 1 accepted, 0 refused (cause set).
using TQ_SBO_FUNC = int (*)(char* ld, char* ref, byte* ctlVal);
using TQ_OPER_FUNC = int (*)(char* ld, char* ref, byte* ctlVal, SYKOPER* oper, NADDCAUSE* cause);
using TQ_CANCEL_FUNC = int (*)(char* ld, char* ref, byte* ctlVal, SYKCANCEL* cancel, NADDCAUSE* cause);
// Setting groups: SgInit fills the number of groups and the active one; the others get a group
// number; SgGetData/SgSetData move one object's value of group sg. Result 1 accepted, 0 refused.
using TQ_SGINIT_FUNC = int (*)(char* ld, byte* numOfSg, byte* actSg);
using TQ_SGNO_FUNC = int (*)(char* ld, byte sg);
using TQ_SGDATA_FUNC = int (*)(char* ld, char* ref, byte sg, byte* buf, int len);
// GOOSE, multicast and unicast sampled-value control blocks: enable 1, disable 0.
using TQ_ENA_FUNC = int (*)(char* ld, char* cbName, byte enable);

extern "C" {

// Life cycle. mode 1 server (loads the model file), 0 client (no data model). iedName must
// match the model's "ied" line in server mode; apName is the access point, port 1..65535.
// Result 1 or negative.
TQ61850C_API int Tq61850Create(int mode, char* modelPath, char* iedName, char* apName, int port);
TQ61850C_API void Tq61850Loop();   // sends queued data-change reports
TQ61850C_API void Tq61850Close();  // drops the model, the types and the registered callbacks
TQ61850C_API int GetTqErr();       // last error, TQERR_OK when none yet

TQ61850C_API void SetSntpSvrIP(char* ipv4);
TQ61850C_API int GetTimeSynced();
TQ61850C_API void SetTimeSynced(int synced);

// Types and values. The basic types are predefined under their model-file names
// ("BOOLEAN", "INT32", "FLOAT32", "Timestamp", "VisString64", ...).
TQ61850C_API int GetTypeId(char* name);
TQ61850C_API int CreateTypeId(STYPESPEC* typeSpec);
TQ61850C_API STYPECTRL* GetTypeCtrl(int typeId);
// Decodes up to *count values of typeId from data[0..len); *count gets the number decoded.
// Result: bytes used.
TQ61850C_API int GetVal(byte* data, int len, int typeId, int* count, SVAL* vals);
// Encodes count values of typeId into data[0..len). Result: bytes written.
TQ61850C_API int SetVal(int typeId, SVAL* vals, int count, byte* data, int len);
// "cfg" lines of the model file; null when absent. The text is the stack's.
TQ61850C_API char* GetExtCfg(char* section, char* key);

// Server data access.
TQ61850C_API void InitProcAddr();
TQ61850C_API void UtcToSystemTime(void* reserved, UTCTIME* utc, SYSTEMTIME* st);
TQ61850C_API void SystemTimeToUtc(void* reserved, SYSTEMTIME* st, UTCTIME* utc);
TQ61850C_API void UtcToFtTime(void* reserved, UTCTIME* utc, DTTIME* dt);
TQ61850C_API void FtTimeToUtc(void* reserved, DTTIME* dt, UTCTIME* utc);
// The object's data image (valid until Tq61850Close); *fc and *len get its constraint and size.
TQ61850C_API byte* GetDataPtr(char* ld, char* ref, byte* fc, int* len);
// *addr gets the object's address text; result its address index.
TQ61850C_API int GetDataAddr(char* ld, char* ref, char** addr);
// *text gets the object's value as text; result its length.
TQ61850C_API int GetDataVal(char* ld, char* ref, char** text);
TQ61850C_API int GetEnumOrd(char* enumType, char* label);
TQ61850C_API int GetAddrIndex(char* addr);
// Change the data image; the Notify forms also queue a report with the trigger options.
// len must be the object's size (strings: at most the size). Result 1.
TQ61850C_API int NotifyDataChgByName(char* ld, char* ref, byte trgOps, byte* data, int len);
TQ61850C_API int NotifyDataChgByAddr(char* addr, byte trgOps, byte* data, int len);
TQ61850C_API int NotifyDataChgByAddrIndex(int index, byte trgOps, byte* data, int len);
TQ61850C_API int UpdateDataByName(char* ld, char* ref, byte* data, int len);
TQ61850C_API int UpdateDataByAddr(char* addr, byte* data, int len);
TQ61850C_API int UpdateDataByAddrIndex(int index, byte* data, int len);
// Reply to a control request of the control object ld/ref: result 1 positive, 0 negative.
TQ61850C_API void ReplyYk(char* ld, char* ref, int result, NADDCAUSE cause);
TQ61850C_API int SetSgActNo(char* ld, byte sg);
// The stack's own read and write of an object (what the default callbacks do).
TQ61850C_API int ReadDefProc(char* ld, char* ref, byte* buf, byte* image, byte fc, int len, int typeId);
TQ61850C_API int WriteDefProc(char* ld, char* ref, byte* buf, byte* image, byte fc, int len, int typeId);

// Callback registration (null unregisters).
TQ61850C_API void SetProcAddrFunc(TQ_PROCADDR_FUNC f);
TQ61850C_API void SetAssociateFunc(TQ_ASSOCIATE_FUNC f);
TQ61850C_API void SetReadFunc(TQ_RW_FUNC f);
TQ61850C_API void SetWriteFunc(TQ_RW_FUNC f);
TQ61850C_API void SetYkSBOFunc(TQ_SBO_FUNC f);
TQ61850C_API void SetYkSBOwFunc(TQ_OPER_FUNC f);
TQ61850C_API void SetYkOperFunc(TQ_OPER_FUNC f);
TQ61850C_API void SetYkCancelFunc(TQ_CANCEL_FUNC f);
TQ61850C_API void SetSgInitFunc(TQ_SGINIT_FUNC f);
TQ61850C_API void SetSgSetActNoFunc(TQ_SGNO_FUNC f);
TQ61850C_API void SetSgSetEditNoFunc(TQ_SGNO_FUNC f);
TQ61850C_API void SetSgCnfEditFunc(TQ_SGNO_FUNC f);
TQ61850C_API void SetSgGetDataFunc(TQ_SGDATA_FUNC f);
TQ61850C_API void SetSgSetDataFunc(TQ_SGDATA_FUNC f);
TQ61850C_API void SetGoEnaFunc(TQ_ENA_FUNC f);
TQ61850C_API void SetMsvEnaFunc(TQ_ENA_FUNC f);
TQ61850C_API void SetUsvEnaFunc(TQ_ENA_FUNC f);

}  // extern "C"
