#include "foundation/input_validators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/string_table.h"

namespace {

struct CheckCase {
  const char* what;
  CheckFunc check;
  const char* text;
  int expected;
};

const CheckFunc kPstValidator = g_LimitPageTable.validators[kLmPst];            // (0, 30]
const CheckFunc kVDevLoValidator = g_LimitPageTable.validators[kLmVDevLo];      // [90, 99]
const CheckFunc kLongIntrValidator = g_LimitPageTable.validators[kLmLongIntr];  // int [1, 5]
const CheckFunc kEleOverValidator = g_TransientPageTable.validators[kTrEleOver];

// The cases of the settings input, one row each.
const CheckCase kCases[] = {
    {"host", IsValidIpAddress, "192.168.1.10", 1},
    {"class C network", IsValidIpAddress, "192.168.1.0", 0},
    {"class C broadcast", IsValidIpAddress, "192.168.1.255", 0},
    {"loopback", IsValidIpAddress, "127.0.0.1", 0},
    {"class D", IsValidIpAddress, "224.0.0.1", 0},
    {"mask as host", IsValidIpAddress, "255.255.255.0", 0},
    {"three parts", IsValidIpAddress, "1.2.3", 0},
    {"five parts", IsValidIpAddress, "1.2.3.4.5", 0},
    {"empty part", IsValidIpAddress, "1..2.3", 0},
    {"leading dot", IsValidIpAddress, ".1.2.3", 0},
    {"trailing dot", IsValidIpAddress, "1.2.3.4.", 0},
    {"four digits", IsValidIpAddress, "01.2.3.4567", 0},
    {"leading zero", IsValidIpAddress, "010.1.2.3", 1},
    {"15 characters", IsValidIpAddress, "192.168.001.010", 1},
    {"octet above 255", IsValidIpAddress, "192.168.1.256", 0},
    {"blank", IsValidIpAddress, "192.168.1.1 ", 0},
    {"empty", IsValidIpAddress, "", 0},
    {"mask /24", IsValidSubnetMask, "255.255.255.0", 1},
    {"mask /17", IsValidSubnetMask, "255.255.128.0", 1},
    {"mask with a hole", IsValidSubnetMask, "255.255.0.255", 0},
    {"mask zero", IsValidSubnetMask, "0.0.0.0", 0},
    {"mask three parts", IsValidSubnetMask, "255.255.255", 0},
    {"integer part of 3.9", kLongIntrValidator, "3.9", 1},
    {"integer top", kLongIntrValidator, "5", 1},
    {"integer above", kLongIntrValidator, "6", 0},
    {"integer dot only", kLongIntrValidator, ".", 0},
    {"integer empty", kLongIntrValidator, "", 0},
    {"integer huge", kLongIntrValidator, "99999999999999999999", 0},
    {"open bound", kPstValidator, "0", 0},
    {"just above the open bound", kPstValidator, "0.001", 1},
    {"closed bound", kPstValidator, "30", 1},
    {"above", kPstValidator, "30.0001", 0},
    {"lower closed", kVDevLoValidator, "90", 1},
    {"upper closed", kVDevLoValidator, "99", 1},
    {"inside", kVDevLoValidator, "95", 1},
    {"below", kVDevLoValidator, "89", 0},
    {"above the range", kVDevLoValidator, "100", 0},
    {"exponent", kVDevLoValidator, "9.5e1", 0},
    {"sign", kVDevLoValidator, "-95", 0},
    {"eleOver bottom", kEleOverValidator, "110", 1},
    {"eleOver top", kEleOverValidator, "200", 1},
    {"eleOver old range", kEleOverValidator, "3", 0},
    {"eleOver above", kEleOverValidator, "200.5", 0},
    {"four decimals", IsDecimalInput, "12.3456", 1},
    {"five decimals", IsDecimalInput, "12.34567", 0},
    {"two dots", IsDecimalInput, "1.2.3", 0},
    {"no dot", IsDecimalInput, "12", 1},
    {"integer", IsIntegerInput, "12", 1},
    {"integer with dot", IsIntegerInput, "1.2", 0},
    {"ip input", IsIpInput, "192.168.100.100", 1},
    {"ip input 16", IsIpInput, "192.168.100.1000", 0},
    {"ip input letter", IsIpInput, "1a", 0},
    {"password input", IsPasswordInput, "123456", 1},
    {"password input 7", IsPasswordInput, "1234567", 0},
    {"password input letter", IsPasswordInput, "12a", 0},
    {"six", IsSixCharInput, "123456", 1},
    {"five", IsSixCharInput, "12345", 0},
    {"seven", IsSixCharInput, "1234567", 0},
    {"short number", IsShortNumberInput, "12.34", 1},
    {"short number 6", IsShortNumberInput, "123.45", 0},
    {"short number letter", IsShortNumberInput, "1e3", 0},
};

TEST(InputValidatorsTest, CasesOfTheSettingsInput) {
  for (const CheckCase& c : kCases) EXPECT_EQ(c.check(c.text), c.expected) << c.what << " \"" << c.text << "\"";
}

// Classes and masks against Python's ipaddress (fixtures/ip_cases.py writes the file).
TEST(InputValidatorsTest, AddressClassesAgreeWithPythonIpaddress) {
  std::ifstream file(std::string(KX_FIXTURE_DIR) + "/ip_cases.txt");
  ASSERT_TRUE(file);
  std::string address;
  int cls, mask, rows = 0;
  while (file >> address >> cls >> mask) {
    SCOPED_TRACE(address);
    int o[4];
    ASSERT_EQ(ParseIpAddress(address, o), 1);
    EXPECT_EQ(GetIpAddressClass(o[0], o[1], o[2], o[3]), cls);
    EXPECT_EQ(IsValidIpAddress(address), cls >= 1 && cls <= 3 ? 1 : 0);
    EXPECT_EQ(IsValidSubnetMask(address), mask);
    ++rows;
  }
  EXPECT_GT(rows, 0);
}

TEST(InputValidatorsTest, EveryRangeValidatorRefusesEmptyAndLetters) {
  for (const ParamPageTable* page : {&g_SysPageTable, &g_TransientPageTable, &g_LimitPageTable}) {
    for (CheckFunc v : page->validators) {
      EXPECT_EQ(v(""), 0);
      EXPECT_EQ(v("abc"), 0);
    }
  }
}

// The keyboard prompts of the pages exist in the string table; the edit range of each edit
// field lies where its validator accepts at least the bounds' middle.
// The keyboard of the transient and limit tabs accepts exactly the field's edit range (0.001
// standing for an open bound 0).
TEST(InputValidatorsTest, TransientAndLimitValidatorsAcceptTheEditRange) {
  for (const ParamPageTable* page : {&g_TransientPageTable, &g_LimitPageTable}) {
    for (size_t i = 0; i < page->validators.size(); ++i) {
      const EditRange r = page->editRanges[i];
      const CheckFunc check = page->validators[i];
      const bool integer = page->filters[i] == IsIntegerInput;
      const bool openLow = r.min == 0.001f;
      const float step = integer ? 1.0f : 0.01f;
      const auto text = [](float v) { return std::to_string(v); };
      EXPECT_EQ(check(openLow ? "0.001" : text(r.min)), 1) << i;
      EXPECT_EQ(check(text(r.max)), 1) << i;
      EXPECT_EQ(check(openLow ? "0" : text(r.min - step)), 0) << i;
      EXPECT_EQ(check(text(r.max + step)), 0) << i;
    }
  }
}

TEST(InputValidatorsTest, PageTablesFitTheStringTable) {
  std::string text;
  EXPECT_TRUE(LoadResString(text, kParamKeyboardTitleId));
  EXPECT_EQ(text, "参数设置");
  for (const ParamPageTable* page : {&g_SysPageTable, &g_TransientPageTable, &g_LimitPageTable})
    for (uint32_t id : page->promptIds) EXPECT_TRUE(LoadResString(text, id)) << id;
  EXPECT_EQ(g_SysPageTable.promptIds.size(), 11u);
  EXPECT_EQ(g_SysPageTable.editRanges.size(), 9u);
  for (const ParamPageTable* page : {&g_TransientPageTable, &g_LimitPageTable}) {
    EXPECT_EQ(page->validators.size(), page->promptIds.size());
    EXPECT_EQ(page->editRanges.size(), page->promptIds.size());
    EXPECT_EQ(page->filters.size(), page->promptIds.size());
  }
  for (const auto& lan : kLanFields) {
    for (const KeyboardField& f : lan) EXPECT_TRUE(LoadResString(text, f.promptId)) << f.promptId;
    EXPECT_EQ(lan[1].validator("255.255.255.0"), 1);  // the mask field
    EXPECT_EQ(lan[0].validator("255.255.255.0"), 0);
  }
  LoadResString(text, kLanFields[1][1].promptId);
  EXPECT_EQ(text, "设置LAN2的子网掩码");
  LoadResString(text, g_TransientPageTable.promptIds[kTrEleOver]);
  EXPECT_EQ(text, "冲击电流启动阈值[110%~200%]");
}

TEST(InputValidatorsTest, HarmonicLimitsAndWiringCodes) {
  float limits[kHarmLimitCount];
  for (float& v : limits) v = 5.0f;
  limits[0] = 0.001f;
  limits[48] = 100.001f;
  EXPECT_EQ(CheckHarmLimits(limits), 1);
  for (int pos : {0, 24, 48}) {
    for (float bad : {0.0009f, 100.002f, NAN}) {
      float copy[kHarmLimitCount];
      std::copy(std::begin(limits), std::end(limits), copy);
      copy[pos] = bad;
      EXPECT_EQ(CheckHarmLimits(copy), 0) << pos << " " << bad;
    }
  }
  for (int code : {31, 33, 42}) EXPECT_EQ(CheckWiringCode(code), 1);
  for (int code : {0, 32, 41, 43}) EXPECT_EQ(CheckWiringCode(code), 0);
}

// Records within their ranges; each row moves one field.
SYSPARAM ValidSysParam() {
  SYSPARAM p{};
  p.PtRatio = 1;
  p.CtRatio = 9999;
  p.pt_n = p.ct_n = 1;
  p.StandVol = 57.74;
  p.I = 5;
  p.ST = 10;
  p.PstTmms = 2;
  p.PreTmms = 10;
  p.minVA = 0.1;
  p.StoreT = 1;
  return p;
}

FIXPARAM ValidFixParam() {
  FIXPARAM p{};
  p.SwlStrVal = 110;
  p.DipStrVal = 90;
  p.IntrStrVal = 1;
  p.eleOver = 200;
  p.HzDevLoLmt = 49.8;
  p.HzDevUpLmt = 50.2;
  return p;
}

ALARM_PARAM ValidAlarmParam() {
  ALARM_PARAM p{};
  p.ThdVLmt = 30;
  p.curThdOffLimitThreshold = 5;
  p.volOddHarmRatioThreshold = 10;
  p.volEvenHarmRatioThreshold = 8;
  p.ImbNgVLmt = p.curNgUnbalanceThreshold = 0.001;
  p.PstLmt = p.PltLmt = 30;
  p.overCurThreshold = 140;
  p.longInterruptTime = 5;
  p.VDevUpLmt = 110;
  p.VDevLoLmt = 90;
  return p;
}

struct SysRangeCase {
  const char* what;
  void (*change)(SYSPARAM&);
  int32_t wiring;
  int expected;
};

const SysRangeCase kSysRangeCases[] = {
    {"valid", [](SYSPARAM&) {}, 42, 1},
    {"230 V plus slack on 42", [](SYSPARAM& p) { p.StandVol = 230.0001; }, 42, 1},
    {"above 230 V on 42", [](SYSPARAM& p) { p.StandVol = 230.01; }, 42, 0},
    {"398.9 V on 33", [](SYSPARAM& p) { p.StandVol = 398.9; }, 33, 1},
    {"above 398.9 V on 31", [](SYSPARAM& p) { p.StandVol = 399; }, 31, 0},
    {"zero voltage on 31", [](SYSPARAM& p) { p.StandVol = 0; }, 31, 0},
    {"voltage unchecked for other wiring", [](SYSPARAM& p) { p.StandVol = 0; }, 0, 1},
    {"current plus slack", [](SYSPARAM& p) { p.I = 5.0001; }, 42, 1},
    {"current above", [](SYSPARAM& p) { p.I = 5.01; }, 42, 0},
    {"current below", [](SYSPARAM& p) { p.I = 0.099; }, 42, 0},
    {"ratio narrowed onto the bound", [](SYSPARAM& p) { p.CtRatio = 9999.0001; }, 42, 1},
    {"ratio above", [](SYSPARAM& p) { p.CtRatio = 10000; }, 42, 0},
    {"neutral ratio below", [](SYSPARAM& p) { p.ct_n = 0.5; }, 42, 0},
    {"statistics period", [](SYSPARAM& p) { p.ST = 11; }, 42, 0},
    {"zero component flag", [](SYSPARAM& p) { p.enableExtZeroComponent = 2; }, 42, 0},
    {"post cycles", [](SYSPARAM& p) { p.PstTmms = 51; }, 42, 0},
    {"pre cycles", [](SYSPARAM& p) { p.PreTmms = 1; }, 42, 0},
    {"short-circuit power", [](SYSPARAM& p) { p.minVA = 0.05; }, 42, 0},
    {"store period", [](SYSPARAM& p) { p.StoreT = 11; }, 42, 0},
    {"not a number", [](SYSPARAM& p) { p.PtRatio = NAN; }, 42, 0},
};

TEST(InputValidatorsTest, SysParamRanges) {
  for (const SysRangeCase& c : kSysRangeCases) {
    SYSPARAM p = ValidSysParam();
    c.change(p);
    EXPECT_EQ(CheckSysParamRange(p, c.wiring), c.expected) << c.what;
  }
}

struct FixAlarmRangeCase {
  const char* what;
  void (*changeFix)(FIXPARAM&);
  void (*changeAlarm)(ALARM_PARAM&);
  int expected;
};

void KeepFix(FIXPARAM&) {}
void KeepAlarm(ALARM_PARAM&) {}

const FixAlarmRangeCase kFixAlarmRangeCases[] = {
    {"valid", KeepFix, KeepAlarm, 1},
    {"swell plus slack", [](FIXPARAM& p) { p.SwlStrVal = 180.0001; }, KeepAlarm, 1},
    {"swell above", [](FIXPARAM& p) { p.SwlStrVal = 180.01; }, KeepAlarm, 0},
    {"dip below", [](FIXPARAM& p) { p.DipStrVal = 9.99; }, KeepAlarm, 0},
    {"interruption above", [](FIXPARAM& p) { p.IntrStrVal = 10.01; }, KeepAlarm, 0},
    {"surge as a multiple", [](FIXPARAM& p) { p.eleOver = 3; }, KeepAlarm, 0},
    {"low frequency above", [](FIXPARAM& p) { p.HzDevLoLmt = 49.81; }, KeepAlarm, 0},
    {"high frequency below", [](FIXPARAM& p) { p.HzDevUpLmt = 50.19; }, KeepAlarm, 0},
    {"distortion above", KeepFix, [](ALARM_PARAM& p) { p.ThdVLmt = 30.01; }, 0},
    {"current distortion only 5", KeepFix, [](ALARM_PARAM& p) { p.curThdOffLimitThreshold = 6; }, 0},
    {"even harmonics above", KeepFix, [](ALARM_PARAM& p) { p.volEvenHarmRatioThreshold = 8.01; }, 0},
    {"unbalance zero", KeepFix, [](ALARM_PARAM& p) { p.ImbNgVLmt = 0; }, 0},
    {"long-term flicker above", KeepFix, [](ALARM_PARAM& p) { p.PltLmt = 31; }, 0},
    {"over-current only 140", KeepFix, [](ALARM_PARAM& p) { p.overCurThreshold = 130; }, 0},
    {"interruption time", KeepFix, [](ALARM_PARAM& p) { p.longInterruptTime = 6; }, 0},
    {"upper deviation without slack", KeepFix, [](ALARM_PARAM& p) { p.VDevUpLmt = 110.0001; }, 0},
    {"lower deviation top", KeepFix, [](ALARM_PARAM& p) { p.VDevLoLmt = 99; }, 1},
    {"lower deviation below", KeepFix, [](ALARM_PARAM& p) { p.VDevLoLmt = 89; }, 0},
};

TEST(InputValidatorsTest, FixAndAlarmParamRanges) {
  for (const FixAlarmRangeCase& c : kFixAlarmRangeCases) {
    FIXPARAM fix = ValidFixParam();
    ALARM_PARAM alarm = ValidAlarmParam();
    c.changeFix(fix);
    c.changeAlarm(alarm);
    EXPECT_EQ(CheckFixParamRange(fix) && CheckAlarmParamRange(alarm), c.expected) << c.what;
  }
}

}  // namespace
