// Check functions of the settings input: input filters (run after every change of the text on
// the on-screen keyboard) and validators (run on Enter), the IPv4 checks, the page tables of
// the parameter screen and the range checks of remote values. Every check takes the text
// (UTF-8) and returns 1 to accept, 0 to refuse.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "foundation/param_records.h"
#include "foundation/settings_controls.h"

using CheckFunc = int (*)(std::string_view text);

// Range validators: the text must hold only decimal digits and '.', and parse ("%f" for the
// float members, "%d", which reads the integer part before a '.', for the integer members);
// the value is compared in single precision. Float bounds are given in thousandths;
// LoOpen/HiOpen exclude the bound.
// 1 and the value when the text is digits and '.' only and parses.
int ParseRangeFloat(std::string_view text, float* value);
int ParseRangeInt(std::string_view text, int* value);

template <int LoMilli, bool LoOpen, int HiMilli, bool HiOpen>
int FloatRangeValidator(std::string_view text) {
  constexpr float Lo = LoMilli / 1000.0f, Hi = HiMilli / 1000.0f;
  float v;
  if (!ParseRangeFloat(text, &v)) return 0;
  const bool aboveLo = LoOpen ? v > Lo : v >= Lo;
  const bool belowHi = HiOpen ? v < Hi : v <= Hi;
  return aboveLo && belowHi ? 1 : 0;
}

template <int Lo, int Hi>
int IntRangeValidator(std::string_view text) {
  int v;
  return ParseRangeInt(text, &v) && v >= Lo && v <= Hi ? 1 : 0;
}

// Filters.
int IsDecimalInput(std::string_view text);      // no '.', or one '.' followed by at most 4 characters
int IsIntegerInput(std::string_view text);      // no '.'
int IsIpInput(std::string_view text);           // digits and '.', fewer than 16 characters
int IsPasswordInput(std::string_view text);     // digits and '.', fewer than 7 characters
int IsShortNumberInput(std::string_view text);  // digits and '.', fewer than 6 characters

// Validators.
int IsSixCharInput(std::string_view text);     // exactly six characters
int IsValidIpAddress(std::string_view text);   // host address of class A, B or C
int IsValidSubnetMask(std::string_view text);  // dotted quad of 1 to 32 leading one bits

// Dotted quad: fewer than 16 characters, exactly four parts of 1 to 3 digits, each 0 to 255.
int ParseIpAddress(std::string_view text, int octets[4]);
// 1 to 3 decimal digits with a value 0 to 255; -1 otherwise.
int ParseIpOctet(std::string_view part);
// 1 A, 2 B, 3 C (0 for their network and broadcast addresses), 4 D, 5 E, 0 otherwise.
int GetIpAddressClass(int o1, int o2, int o3, int o4);

// Remote and record range checks.
int CheckWiringCode(int32_t code);  // 31, 33 or 42
// Every value, widened to double, within 0.001 and 100.001.
int CheckHarmLimits(const float limits[kHarmLimitCount]);
// Every checked field within its closed range (doubles narrowed to single precision). The
// range of StandVol follows the wiring code: 230 V for 42, 398.9 V for 31 and 33, unchecked
// for any other code.
int CheckSysParamRange(const SYSPARAM& p, int32_t wiringCode);
int CheckFixParamRange(const FIXPARAM& p);
int CheckAlarmParamRange(const ALARM_PARAM& p);

// Edit-field range of a settings field (integer fields take the bounds as integers).
struct EditRange {
  float min;
  float max;
};

// One page of the parameter screen as parallel arrays indexed by the page's field number:
// prompt string id (the keyboard's prompt), validator, edit range, input filter.
struct ParamPageTable {
  std::span<const uint32_t> promptIds;
  std::span<const CheckFunc> validators;
  std::span<const EditRange> editRanges;
  std::span<const CheckFunc> filters;
};

// Title of the keyboard on the parameter screen (string id).
inline constexpr uint32_t kParamKeyboardTitleId = 106;

extern const ParamPageTable g_SysPageTable;
extern const ParamPageTable g_TransientPageTable;
extern const ParamPageTable g_LimitPageTable;

// A keyboard field of the system settings screen: prompt string id, validator, input filter.
struct KeyboardField {
  uint32_t promptId;
  CheckFunc validator;
  CheckFunc filter;
};
// LAN1 and LAN2: IP address, subnet mask (checked as a mask), gateway.
inline constexpr KeyboardField kLanFields[2][3] = {
    {{107, IsValidIpAddress, IsIpInput}, {108, IsValidSubnetMask, IsIpInput}, {109, IsValidIpAddress, IsIpInput}},
    {{110, IsValidIpAddress, IsIpInput}, {111, IsValidSubnetMask, IsIpInput}, {112, IsValidIpAddress, IsIpInput}}};
inline constexpr KeyboardField kSntpServerField = {167, IsValidIpAddress, IsIpInput};
// Old, new and confirmed password (password layout).
inline constexpr KeyboardField kPasswordFields[3] = {{124, IsSixCharInput, IsPasswordInput},
                                                     {125, IsSixCharInput, IsPasswordInput},
                                                     {126, IsSixCharInput, IsPasswordInput}};
