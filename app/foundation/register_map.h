// The remote parameter map: remote parameter ids 0 to 120, each naming the configuration
// record that holds the value, the value's type and its byte offset in the record, and the
// remote single-parameter set that uses it.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

class CParamMgr;
class CParamSetter;

enum RegisterKind : int32_t {
  kRegSysInfor = 1,    // SYSPARAM
  kRegFixedInfor = 2,  // FIXPARAM
  kRegAlarmInfo = 3,   // ALARM_PARAM
  kRegWiringCode = 4,  // no record
  kRegHarmCur = 5,     // HARMLIMIT, current
  kRegHarmVolt = 6,    // HARMLIMIT, voltage
};
enum RegisterValueType : int32_t { kRegFloat = 1, kRegInt = 2 };

struct RegisterMapEntry {
  int32_t id;
  int32_t kind;
  int32_t type;
  int32_t offset;
};

inline constexpr int32_t kRegisterCount = 121;
extern const std::array<RegisterMapEntry, kRegisterCount> g_RegisterMap;

// 1 when a remote value for `id` may be applied: the id has a row, the value is finite and
// lies in the range the settings screen offers for the field (harmonic limits: 0.001 to
// 100.001). Ids whose field the apply does not take over (FlucLmt, the r.m.s. limits) are
// refused.
int32_t CheckRemoteParamValue(int32_t id, float floatValue, int32_t intValue);

// The remote single-parameter set: checks the value, reads the record of the id's kind, writes
// the value at the id's offset (floating rows: the f32, widened to double in the records;
// integer rows: the i32) and hands the record to the matching apply operation of `setter`,
// whose result it returns. 0 when the value is refused or the store is not available.
int32_t SetRemoteParam(CParamSetter& setter, CParamMgr* store, int32_t id, float floatValue, int32_t intValue);

// A setting-group value written remotely (by key name of the group): 1 when it is finite and,
// for a value with a range (config_ranges.h), within it; 0 for an unknown key.
int32_t CheckRemoteGroupValue(std::string_view key, float value);
