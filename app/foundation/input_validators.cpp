#include "foundation/input_validators.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

bool DigitsAndDots(std::string_view text) {
  for (char c : text)
    if (!(c >= '0' && c <= '9') && c != '.') return false;
  return true;
}

// Characters of a UTF-8 text (continuation bytes not counted).
size_t CharCount(std::string_view text) {
  size_t n = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

// A record value within [lo, hi], compared in single precision.
bool InRange(double value, double lo, double hi) {
  const float v = static_cast<float>(value);
  return v >= static_cast<float>(lo) && v <= static_cast<float>(hi);
}

// The validators of the pages. A parenthesis in the comment excludes the bound.
constexpr CheckFunc kFloat0To10 = FloatRangeValidator<0, true, 10000, false>;      // (0, 10]
constexpr CheckFunc kFloat1To10 = FloatRangeValidator<1000, false, 10000, false>;  // [1, 10]
constexpr CheckFunc kFloat0To8 = FloatRangeValidator<0, true, 8000, false>;        // (0, 8]
constexpr CheckFunc kFloat0To30 = FloatRangeValidator<0, true, 30000, false>;      // (0, 30]
constexpr CheckFunc kFloat0To5 = FloatRangeValidator<0, true, 5000, false>;        // (0, 5]
constexpr CheckFunc kFloat49_5To49_8 = FloatRangeValidator<49500, false, 49800, false>;
constexpr CheckFunc kFloat50_2To50_5 = FloatRangeValidator<50200, false, 50500, false>;
constexpr CheckFunc kFloat0To100 = FloatRangeValidator<0, true, 100000, false>;      // (0, 100]
constexpr CheckFunc kFloat0_01To230 = FloatRangeValidator<10, true, 230000, false>;  // (0.01, 230]
constexpr CheckFunc kFloat10To90 = FloatRangeValidator<10000, false, 90000, false>;
constexpr CheckFunc kFloat90To99 = FloatRangeValidator<90000, false, 99000, false>;
constexpr CheckFunc kFloat101To110 = FloatRangeValidator<101000, false, 110000, false>;
constexpr CheckFunc kFloat110To140 = FloatRangeValidator<110000, false, 140000, false>;
constexpr CheckFunc kFloat110To180 = FloatRangeValidator<110000, false, 180000, false>;
constexpr CheckFunc kFloat110To200 = FloatRangeValidator<110000, false, 200000, false>;
constexpr CheckFunc kInt1To5 = IntRangeValidator<1, 5>;
constexpr CheckFunc kInt2To50 = IntRangeValidator<2, 50>;
constexpr CheckFunc kInt2To10 = IntRangeValidator<2, 10>;

// Measurement-point page: nine edits and two combo boxes (prompts); the edits are edited in
// place, so its validators and filters are carried but not read.
constexpr uint32_t kSysPrompts[] = {201, 202, 206, 207, 132, 136, 145, 205, 204, 203, 203};
constexpr CheckFunc kSysValidators[] = {kFloat0To100, kFloat0To100, kFloat0_01To230,
                                        kFloat0To5,   kFloat0To10,  kFloat0To10};
constexpr EditRange kSysRanges[] = {{1, 9999}, {1, 9999}, {1, 9999}, {1, 9999},   {0.001f, 230},
                                    {0.1f, 5}, {1, 10},   {1, 10},   {0.1f, 9999}};
constexpr CheckFunc kSysFilters[] = {IsDecimalInput, IsDecimalInput, IsDecimalInput,
                                     IsDecimalInput, IsIntegerInput, IsIntegerInput};

constexpr uint32_t kTransientPrompts[] = {116, 117, 122, 120, 146, 148};
constexpr CheckFunc kTransientValidators[] = {kFloat110To180, kFloat10To90, kFloat1To10,
                                              kFloat110To200, kInt2To50,    kInt2To10};
constexpr EditRange kTransientRanges[] = {{110, 180}, {10, 90}, {1, 10}, {110, 200}, {2, 50}, {2, 10}};
constexpr CheckFunc kTransientFilters[] = {IsDecimalInput, IsDecimalInput, IsDecimalInput,
                                           IsDecimalInput, IsIntegerInput, IsIntegerInput};

constexpr uint32_t kLimitPrompts[] = {157, 158, 159, 160, 161, 162, 118, 119, 114, 115, 169, 164, 165, 166};
// The keyboard of the limit tab accepts exactly the edit range; a lower bound of 0.001 stands
// for an open bound 0.
constexpr CheckFunc kLimitValidators[] = {kFloat0To30,    kFloat0To30,      kFloat0To10,      kFloat0To8,  kFloat0To10,
                                          kFloat0To10,    kFloat49_5To49_8, kFloat50_2To50_5, kFloat0To30, kFloat0To30,
                                          kFloat110To140, kInt1To5,         kFloat101To110,   kFloat90To99};
constexpr EditRange kLimitRanges[] = {{0.001f, 30}, {0.001f, 30},   {0.001f, 10},   {0.001f, 8},  {0.001f, 10},
                                      {0.001f, 10}, {49.5f, 49.8f}, {50.2f, 50.5f}, {0.001f, 30}, {0.001f, 30},
                                      {110, 140},   {1, 5},         {101, 110},     {90, 99}};
constexpr CheckFunc kLimitFilters[] = {IsDecimalInput, IsDecimalInput, IsDecimalInput, IsDecimalInput, IsDecimalInput,
                                       IsDecimalInput, IsDecimalInput, IsDecimalInput, IsDecimalInput, IsDecimalInput,
                                       IsDecimalInput, IsIntegerInput, IsDecimalInput, IsDecimalInput};

}  // namespace

const ParamPageTable g_SysPageTable{kSysPrompts, kSysValidators, kSysRanges, kSysFilters};
const ParamPageTable g_TransientPageTable{kTransientPrompts, kTransientValidators, kTransientRanges, kTransientFilters};
const ParamPageTable g_LimitPageTable{kLimitPrompts, kLimitValidators, kLimitRanges, kLimitFilters};

int ParseRangeFloat(std::string_view text, float* value) {
  if (!DigitsAndDots(text)) return 0;
  const std::string s(text);
  char* end = nullptr;
  errno = 0;
  const float v = std::strtof(s.c_str(), &end);
  if (end == s.c_str() || !std::isfinite(v)) return 0;
  *value = v;
  return 1;
}

int ParseRangeInt(std::string_view text, int* value) {
  if (!DigitsAndDots(text)) return 0;
  const std::string s(text);
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (end == s.c_str() || errno == ERANGE || v > INT32_MAX) return 0;
  *value = static_cast<int>(v);
  return 1;
}

int IsDecimalInput(std::string_view text) {
  const size_t dot = text.find('.');
  if (dot == std::string_view::npos) return 1;
  const std::string_view rest = text.substr(dot + 1);
  return rest.find('.') == std::string_view::npos && CharCount(rest) <= 4 ? 1 : 0;
}

int IsIntegerInput(std::string_view text) { return text.find('.') == std::string_view::npos; }

int IsIpInput(std::string_view text) { return DigitsAndDots(text) && text.size() < 16; }

int IsPasswordInput(std::string_view text) { return DigitsAndDots(text) && text.size() < 7; }

int IsShortNumberInput(std::string_view text) { return DigitsAndDots(text) && text.size() < 6; }

int IsSixCharInput(std::string_view text) { return CharCount(text) == 6; }

int ParseIpOctet(std::string_view part) {
  if (part.empty() || part.size() > 3) return -1;
  int v = 0;
  for (char c : part) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v <= 255 ? v : -1;
}

int ParseIpAddress(std::string_view text, int octets[4]) {
  if (text.size() >= 16) return 0;
  int n = 0;
  size_t start = 0;
  while (true) {
    const size_t dot = text.find('.', start);
    const std::string_view part = text.substr(start, dot == std::string_view::npos ? dot : dot - start);
    const int v = ParseIpOctet(part);
    if (v < 0 || n == 4) return 0;
    octets[n++] = v;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return n == 4 ? 1 : 0;
}

int GetIpAddressClass(int o1, int o2, int o3, int o4) {
  if (o1 >= 1 && o1 <= 126) {
    const bool zeros = o2 == 0 && o3 == 0 && o4 == 0;
    const bool ones = o2 == 255 && o3 == 255 && o4 == 255;
    return zeros || ones ? 0 : 1;
  }
  if (o1 >= 128 && o1 <= 191) return (o3 == 0 && o4 == 0) || (o3 == 255 && o4 == 255) ? 0 : 2;
  if (o1 >= 192 && o1 <= 223) return o4 == 0 || o4 == 255 ? 0 : 3;
  if (o1 >= 224 && o1 <= 239) return 4;
  if (o1 >= 240 && o1 <= 247) return 5;
  return 0;
}

int IsValidIpAddress(std::string_view text) {
  int o[4];
  if (!ParseIpAddress(text, o)) return 0;
  const int cls = GetIpAddressClass(o[0], o[1], o[2], o[3]);
  return cls >= 1 && cls <= 3 ? 1 : 0;
}

int IsValidSubnetMask(std::string_view text) {
  int o[4];
  if (!ParseIpAddress(text, o)) return 0;
  const uint32_t mask = static_cast<uint32_t>(o[0]) << 24 | static_cast<uint32_t>(o[1]) << 16 |
                        static_cast<uint32_t>(o[2]) << 8 | static_cast<uint32_t>(o[3]);
  // Contiguous ones from the top: the inverted mask plus one is a power of two.
  const uint32_t hostBits = ~mask;
  return mask != 0 && (hostBits & (hostBits + 1)) == 0 ? 1 : 0;
}

int CheckWiringCode(int32_t code) { return code == 31 || code == 33 || code == 42 ? 1 : 0; }

int CheckHarmLimits(const float limits[kHarmLimitCount]) {
  for (int i = 0; i < kHarmLimitCount; ++i) {
    const double v = limits[i];
    if (!(v >= 0.001 && v <= 100.001)) return 0;
  }
  return 1;
}

int CheckSysParamRange(const SYSPARAM& p, int32_t wiringCode) {
  bool ok = InRange(p.PtRatio, 1, 9999) && InRange(p.CtRatio, 1, 9999) && InRange(p.pt_n, 1, 9999) &&
            InRange(p.ct_n, 1, 9999) && InRange(p.I, 0.1, 5.0001) && InRange(p.ST, 1, 10) &&
            (p.enableExtZeroComponent == 0 || p.enableExtZeroComponent == 1) && InRange(p.PstTmms, 2, 50) &&
            InRange(p.PreTmms, 2, 10.0001) && InRange(p.minVA, 0.1, 9999) && InRange(p.StoreT, 1, 10.0001);
  if (wiringCode == 42) ok = ok && InRange(p.StandVol, 0.001, 230.0001);
  if (wiringCode == 31 || wiringCode == 33) ok = ok && InRange(p.StandVol, 0.001, 398.9001);
  return ok ? 1 : 0;
}

int CheckFixParamRange(const FIXPARAM& p) {
  return InRange(p.SwlStrVal, 110, 180.0001) && InRange(p.DipStrVal, 10, 90.0001) &&
                 InRange(p.IntrStrVal, 1, 10.0001) && InRange(p.eleOver, 110, 200.0001) &&
                 InRange(p.HzDevLoLmt, 49.5, 49.8001) && InRange(p.HzDevUpLmt, 50.2, 50.5001)
             ? 1
             : 0;
}

int CheckAlarmParamRange(const ALARM_PARAM& p) {
  return InRange(p.ThdVLmt, 0.001, 30.0001) && InRange(p.curThdOffLimitThreshold, 5, 5.0001) &&
                 InRange(p.volOddHarmRatioThreshold, 0.001, 10.0001) &&
                 InRange(p.volEvenHarmRatioThreshold, 0.001, 8.0001) && InRange(p.ImbNgVLmt, 0.001, 10.0001) &&
                 InRange(p.curNgUnbalanceThreshold, 0.001, 10.0001) && InRange(p.PstLmt, 0.001, 30.0001) &&
                 InRange(p.PltLmt, 0.001, 30.0001) && InRange(p.overCurThreshold, 140, 140.0001) &&
                 InRange(p.longInterruptTime, 1, 5) && InRange(p.VDevUpLmt, 101, 110) && InRange(p.VDevLoLmt, 90, 99)
             ? 1
             : 0;
}
