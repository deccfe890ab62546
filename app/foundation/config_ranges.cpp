#include "foundation/config_ranges.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "foundation/ini_file.h"
#include "foundation/sys_log.h"
#include "foundation/system_helpers.h"

namespace {

constexpr std::string_view kIniFile = "TKPQCfg.ini";

// Converter scales: positive, as large as the ratios may be.
constexpr EditRange kScaleRange{0.001f, 9999};
// The wiring page converts a phase value (at most 230 V) into a line value (x 1.732).
constexpr EditRange kStandVolRange{0.001f, 398.9f};

constexpr ConfigRange kIniRanges[] = {
    {"SysInfor", "PT", nullptr, 0, kScaleRange, 20},
    {"SysInfor", "CT", nullptr, 0, kScaleRange, 2},
    {"SysInfor", "pt_n", &g_SysPageTable, kSysPtN, {}, 100},
    {"SysInfor", "ct_n", &g_SysPageTable, kSysCtN, {}, 120},
    {"SysInfor", "I", &g_SysPageTable, kSysI, {}, 5},
    {"SysInfor", "ST", &g_SysPageTable, kSysST, {}, 3},
    {"SysInfor", "StoreT", &g_SysPageTable, kSysStoreT, {}, 1},
    {"SysInfor", "minVA", &g_SysPageTable, kSysMinVA, {}, 100},
    {"SysInfor", "enableExtZeroComponent", nullptr, 0, {0, 1}, 0},
    {"FixedInfor", "eleOver", &g_TransientPageTable, kTrEleOver, {}, 120},
    {"Alarminfo", "curThdOffLimitThreshold", &g_LimitPageTable, kLmCurThd, {}, 5},
    {"Alarminfo", "curNgUnbalanceThreshold", &g_LimitPageTable, kLmCurImb, {}, 4},
    {"Alarminfo", "longInterruptTime", &g_LimitPageTable, kLmLongIntr, {}, 3},
    {"Alarminfo", "volOddHarmRatioThreshold", &g_LimitPageTable, kLmVolOddHarm, {}, 4},
    {"Alarminfo", "volEvenHarmRatioThreshold", &g_LimitPageTable, kLmVolEvenHarm, {}, 2},
    {"Alarminfo", "overCurThreshold", &g_LimitPageTable, kLmOverCur, {}, 120},
    // 1: the r.m.s. gains of RMSPARAM; 0: those of the calibration store.
    {"SysCfgParam", "whereRMSParam", nullptr, 0, {0, 1}, 1},
};

// The group holds the voltage deviation limits relative to 100 %, the frequency limits
// relative to 50 Hz and the event times in tenths of what the pages show.
constexpr ConfigRange kGroupRanges[] = {
    {"", "PtRatio", &g_SysPageTable, kSysPtRatio, {}, 100},
    {"", "CtRatio", &g_SysPageTable, kSysCtRatio, {}, 120},
    {"", "StandVol", nullptr, 0, kStandVolRange, 57.74},
    {"", "VolClass", nullptr, 0, {0, 6}, 2},
    {"", "PstLmt", &g_LimitPageTable, kLmPst, {}, 1},
    {"", "PltLmt", &g_LimitPageTable, kLmPlt, {}, 0.8},
    {"", "ThdVLmt", &g_LimitPageTable, kLmThdV, {}, 5},
    {"", "ImbNgVLmt", &g_LimitPageTable, kLmImbNgV, {}, 4},
    {"", "VDevUpLmt", &g_LimitPageTable, kLmVDevUp, {}, 7, 1, 100},
    {"", "VDevLoLmt", &g_LimitPageTable, kLmVDevLo, {}, -10, 1, 100},
    {"", "HzDevUpLmt", &g_LimitPageTable, kLmHzDevUp, {}, 0.2, 1, 50},
    {"", "HzDevLoLmt", &g_LimitPageTable, kLmHzDevLo, {}, -0.2, 1, 50},
    {"", "DipStrVal", &g_TransientPageTable, kTrDipStrVal, {}, 90},
    {"", "SwlStrVal", &g_TransientPageTable, kTrSwlStrVal, {}, 110},
    {"", "IntrStrVal", &g_TransientPageTable, kTrIntrStrVal, {}, 10},
    {"", "PreTmms", &g_TransientPageTable, kTrPreTmms, {}, 40, 0.1},
    {"", "PstTmms", &g_TransientPageTable, kTrPstTmms, {}, 40, 0.1},
};

// The modes of the wiring page with the code the DSP is given for each.
struct PageWiringMode {
  int32_t category;
  int32_t subType;
  int32_t code;
};
constexpr PageWiringMode kPageWiringModes[] = {{3, 1, 0x21}, {3, 3, 0x23}, {4, 1, 0x32}};
constexpr int32_t kShippedCategory = 4;
constexpr int32_t kShippedSubType = 1;
constexpr int32_t kShippedFrequency = 50;

constexpr int32_t kAnySubType = -1;

const PageWiringMode* FindWiringMode(int32_t category, int32_t subType) {
  for (const PageWiringMode& mode : kPageWiringModes)
    if (mode.category == category && (subType == kAnySubType || mode.subType == subType)) return &mode;
  return nullptr;
}

// Replaces an integer of the wiring sections by `used` with its line.
void Replace(const CIniFile& ini, std::string_view section, std::string_view key, int32_t* value, int32_t used) {
  LogValueNotUsed(kIniFile, ini, section, key, used);
  *value = used;
}

}  // namespace

const ConfigRange* FindIniRange(std::string_view section, std::string_view key) {
  for (const ConfigRange& range : kIniRanges)
    if (range.section == section && range.key == key) return &range;
  return nullptr;
}

const ConfigRange* FindGroupRange(std::string_view key) {
  for (const ConfigRange& range : kGroupRanges)
    if (range.key == key) return &range;
  return nullptr;
}

bool InConfigRange(const ConfigRange& range, double value) {
  const EditRange& bounds = range.page ? range.page->editRanges[static_cast<size_t>(range.field)] : range.own;
  const double shown = value * range.scale + range.offset;
  const float f = static_cast<float>(shown);
  return std::isfinite(shown) && f >= bounds.min && f <= bounds.max;
}

void LogValueNotUsed(std::string_view file, const CIniFile& ini, std::string_view section, std::string_view key,
                     double used) {
  std::string text;
  ini.GetString(section, key, &text, {});
  char usedText[32];
  std::snprintf(usedText, sizeof usedText, "%g", used);
  WriteSysLog(std::string(file) + " [" + std::string(section) + "] " + std::string(key) + "=" + text +
                  ": out of range, " + usedText + " used",
              CSysLog::kWarn);
}

void KeepWiringInRange(const CIniFile& ini, WIRECONNPARAM* wiring, DSPPARAM* dsp) {
  constexpr std::string_view kWiring = "WireConnectType";
  if (!FindWiringMode(wiring->Category, kAnySubType))
    Replace(ini, kWiring, "Category", &wiring->Category, kShippedCategory);
  const PageWiringMode* mode = FindWiringMode(wiring->Category, wiring->SubConnectType);
  if (!mode) {
    Replace(ini, kWiring, "SubConnectType", &wiring->SubConnectType, kShippedSubType);
    mode = FindWiringMode(wiring->Category, kShippedSubType);
  }
  if (dsp->ConnectType != mode->code) Replace(ini, "Dsp", "ConnectType", &dsp->ConnectType, mode->code);
  if (dsp->frequency != 50 && dsp->frequency != 60)
    Replace(ini, "Dsp", "frequency", &dsp->frequency, kShippedFrequency);
}
