#include "input_validators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "string_table.h"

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

}  // namespace
