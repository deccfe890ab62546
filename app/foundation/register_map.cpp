#include "foundation/register_map.h"

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>

#include "foundation/config_ranges.h"
#include "foundation/input_validators.h"
#include "foundation/param_mgr.h"
#include "foundation/param_setter.h"
#include "foundation/setting_group_mgr.h"

namespace {

constexpr std::array<RegisterMapEntry, kRegisterCount> BuildRegisterMap() {
  std::array<RegisterMapEntry, kRegisterCount> map{};
  const auto row = [&map](int32_t id, int32_t kind, int32_t type, int32_t offset) {
    map[id] = RegisterMapEntry{id, kind, type, offset};
  };
  row(0, kRegSysInfor, kRegFloat, 24);    // PtRatio
  row(1, kRegSysInfor, kRegFloat, 32);    // CtRatio
  row(2, kRegSysInfor, kRegFloat, 40);    // StandVol
  row(3, kRegAlarmInfo, kRegFloat, 56);   // PstLmt
  row(4, kRegAlarmInfo, kRegFloat, 64);   // PltLmt
  row(5, kRegAlarmInfo, kRegFloat, 152);  // FlucLmt
  row(6, kRegAlarmInfo, kRegFloat, 0);    // ThdVLmt
  for (int32_t id = 7; id <= 55; ++id) row(id, kRegHarmVolt, kRegFloat, 4 * (id - 7));
  for (int32_t id = 56; id <= 104; ++id) row(id, kRegHarmCur, kRegFloat, 4 * (id - 56));
  row(105, kRegAlarmInfo, kRegFloat, 80);   // VDevUpLmt
  row(106, kRegAlarmInfo, kRegFloat, 88);   // VDevLoLmt
  row(107, kRegFixedInfor, kRegFloat, 48);  // HzDevUpLmt
  row(108, kRegFixedInfor, kRegFloat, 40);  // HzDevLoLmt
  row(109, kRegAlarmInfo, kRegFloat, 16);   // ImbNgVLmt
  row(110, kRegAlarmInfo, kRegFloat, 104);  // RmsVUpLmt
  row(111, kRegAlarmInfo, kRegFloat, 112);  // RmsVLoLmt
  row(112, kRegAlarmInfo, kRegFloat, 120);  // RmsAUpLmt
  row(113, kRegAlarmInfo, kRegFloat, 128);  // RmsALoLmt
  row(114, kRegAlarmInfo, kRegFloat, 136);  // RmsVDifLmt
  row(115, kRegAlarmInfo, kRegFloat, 144);  // RmsADifLmt
  row(116, kRegFixedInfor, kRegFloat, 24);  // DipStrVal
  row(117, kRegFixedInfor, kRegFloat, 16);  // SwlStrVal
  row(118, kRegFixedInfor, kRegFloat, 32);  // IntrStrVal
  row(119, kRegSysInfor, kRegInt, 64);      // PreTmms
  row(120, kRegSysInfor, kRegInt, 60);      // PstTmms
  return map;
}

// A remote field with its settings screen field.
struct RemoteField {
  int32_t id;
  const ParamPageTable* page;
  int field;
};
const RemoteField kRemoteFields[] = {
    {0, &g_SysPageTable, kSysPtRatio},
    {1, &g_SysPageTable, kSysCtRatio},
    {2, &g_SysPageTable, kSysStandVol},
    {3, &g_LimitPageTable, kLmPst},
    {4, &g_LimitPageTable, kLmPlt},
    {6, &g_LimitPageTable, kLmThdV},
    {105, &g_LimitPageTable, kLmVDevUp},
    {106, &g_LimitPageTable, kLmVDevLo},
    {107, &g_LimitPageTable, kLmHzDevUp},
    {108, &g_LimitPageTable, kLmHzDevLo},
    {109, &g_LimitPageTable, kLmImbNgV},
    {116, &g_TransientPageTable, kTrDipStrVal},
    {117, &g_TransientPageTable, kTrSwlStrVal},
    {118, &g_TransientPageTable, kTrIntrStrVal},
    {119, &g_TransientPageTable, kTrPreTmms},
    {120, &g_TransientPageTable, kTrPstTmms},
};

bool InRange(double v, const EditRange& r) {
  const float f = static_cast<float>(v);
  return std::isfinite(v) && f >= r.min && f <= r.max;
}

bool InHarmRange(float v) { return v >= 0.001 && v <= 100.001; }

const RemoteField* FindRemoteField(int32_t id) {
  for (const RemoteField& f : kRemoteFields)
    if (f.id == id) return &f;
  return nullptr;
}

// Harmonic limit key "H<order>VLmt" or "H<order>ALmt" of orders 2 to 50.
bool IsHarmLimitKey(std::string_view key) {
  if (key.size() < 6 || key.front() != 'H' || key.substr(key.size() - 3) != "Lmt") return false;
  const char kind = key[key.size() - 4];
  if (kind != 'V' && kind != 'A') return false;
  const std::string_view digits = key.substr(1, key.size() - 5);
  if (digits.empty() || digits.size() > 2) return false;
  int order = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    order = order * 10 + (c - '0');
  }
  return order >= 2 && order <= 50 && digits.front() != '0';
}

template <class Record>
void WriteAt(Record* record, const RegisterMapEntry& row, float floatValue, int32_t intValue) {
  static_assert(std::is_trivially_copyable_v<Record>);
  unsigned char* bytes = reinterpret_cast<unsigned char*>(record);
  if (row.type == kRegInt) {
    std::memcpy(bytes + row.offset, &intValue, sizeof(intValue));
  } else if (row.kind == kRegHarmCur || row.kind == kRegHarmVolt) {
    std::memcpy(bytes + row.offset, &floatValue, sizeof(floatValue));
  } else {
    const double wide = floatValue;
    std::memcpy(bytes + row.offset, &wide, sizeof(wide));
  }
}

// Reads the record, writes the value at the row's offset and applies the record.
template <class Record, class Apply>
int32_t SetInRecord(CParamMgr* store, void (CParamMgr::*get)(Record*) const, const RegisterMapEntry& row,
                    float floatValue, int32_t intValue, Apply apply) {
  Record p;
  (store->*get)(&p);
  WriteAt(&p, row, floatValue, intValue);
  return apply(p);
}

}  // namespace

// Built at compile time: complete before any code of the program runs.
constinit const std::array<RegisterMapEntry, kRegisterCount> g_RegisterMap = BuildRegisterMap();

int32_t CheckRemoteParamValue(int32_t id, float floatValue, int32_t intValue) {
  if (id < 0 || id >= kRegisterCount) return 0;
  const RegisterMapEntry& row = g_RegisterMap[id];
  if (row.kind == kRegHarmCur || row.kind == kRegHarmVolt) return InHarmRange(floatValue) ? 1 : 0;
  const RemoteField* field = FindRemoteField(id);
  if (!field) return 0;
  const EditRange& range = field->page->editRanges[field->field];
  return InRange(row.type == kRegInt ? intValue : static_cast<double>(floatValue), range) ? 1 : 0;
}

int32_t SetRemoteParam(CParamSetter& setter, CParamMgr* store, int32_t id, float floatValue, int32_t intValue) {
  if (!store || !CheckRemoteParamValue(id, floatValue, intValue)) return 0;
  const RegisterMapEntry& row = g_RegisterMap[id];
  switch (row.kind) {
    case kRegSysInfor:
      return SetInRecord(store, &CParamMgr::GetSysParam, row, floatValue, intValue, [&](SYSPARAM& p) {
        p.VolClass = CParamSetter::VolClassToVolt(p.VolClass);
        return setter.RemoteSetParam(p);
      });
    case kRegFixedInfor:
      return SetInRecord(store, &CParamMgr::GetFixParam, row, floatValue, intValue,
                         [&](FIXPARAM& p) { return setter.RemoteSetParam(p); });
    case kRegAlarmInfo:
      return SetInRecord(store, &CParamMgr::GetAlarmParam, row, floatValue, intValue,
                         [&](ALARM_PARAM& p) { return setter.RemoteSetParam(p); });
    case kRegWiringCode: return setter.SetWiringCode(intValue);
    case kRegHarmCur:
      return SetInRecord(store, &CParamMgr::GetHarmCurLimit, row, floatValue, intValue,
                         [&](HARMLIMIT& p) { return setter.RemoteSetHarmCurLimit(p); });
    case kRegHarmVolt:
      return SetInRecord(store, &CParamMgr::GetHarmVoltLimit, row, floatValue, intValue,
                         [&](HARMLIMIT& p) { return setter.RemoteSetHarmVoltLimit(p); });
    default: return 0;
  }
}

int32_t CheckRemoteGroupValue(std::string_view key, float value) {
  if (!std::isfinite(value) || CSettingGroupMgr::FindKey(key) < 0) return 0;
  if (IsHarmLimitKey(key)) return InHarmRange(value) ? 1 : 0;
  if (key == "VolClass" && value != std::trunc(value)) return 0;
  if (key == "NomVoltage") return value > 0 ? 1 : 0;
  const ConfigRange* range = FindGroupRange(key);
  return !range || InConfigRange(*range, value) ? 1 : 0;
}
