#include "core/ntp_time.h"

#include <atomic>
#include <cmath>

namespace {

std::atomic<bool> g_ClockIsUtc{true};

constexpr int64_t kDay1900 = 2415021;  // day number of 1 January 1900
constexpr double kTwoTo32 = 4294967296.0;

// Day number of a date: months counted from March.
int64_t DayNumber(int64_t year, int64_t month, int64_t day) {
  if (month <= 2) {
    month += 9;
    year -= 1;
  } else {
    month -= 3;
  }
  const int64_t c = year / 100;
  const int64_t y = year - 100 * c;
  return 146097 * c / 4 + 1461 * y / 4 + (153 * month + 2) / 5 + day + 1721119;
}

void DateOfDayNumber(int64_t dayNumber, SYSTEMTIME* out) {
  int64_t j = dayNumber - 1721119;
  int64_t y = (4 * j - 1) / 146097;
  j = 4 * j - 1 - 146097 * y;
  int64_t d = j / 4;
  j = (4 * d + 3) / 1461;
  d = (4 * d + 3 - 1461 * j + 4) / 4;
  int64_t m = (5 * d - 3) / 153;
  d = (5 * d - 3 - 153 * m + 5) / 5;
  y = 100 * y + j;
  if (m < 10) {
    m += 3;
  } else {
    m -= 9;
    ++y;
  }
  out->wYear = static_cast<uint16_t>(y);
  out->wMonth = static_cast<uint16_t>(m);
  out->wDay = static_cast<uint16_t>(d);
}

}  // namespace

void CNtpTime::SetClockSource(bool utc) { g_ClockIsUtc.store(utc); }

CNtpTime CNtpTime::Now() {
  SYSTEMTIME now{};
  if (g_ClockIsUtc.load()) ce::GetSystemTime(&now);
  else ce::GetLocalTime(&now);
  return FromSystemTime(now);
}

CNtpTime CNtpTime::FromSystemTime(const SYSTEMTIME& time) {
  const int64_t days = DayNumber(time.wYear, time.wMonth, time.wDay) - kDay1900;
  const int64_t seconds = ((days * 24 + time.wHour) * 60 + time.wMinute) * 60 + time.wSecond;
  // round(ms x 2^32 / 1000)
  const uint64_t fraction = (static_cast<uint64_t>(time.wMilliseconds) * (uint64_t{1} << 32) + 500) / 1000;
  return CNtpTime((static_cast<uint64_t>(seconds) << 32) + fraction);
}

SYSTEMTIME CNtpTime::ToSystemTime() const {
  uint64_t seconds = Seconds();
  uint32_t ms = static_cast<uint32_t>(Fraction() * 1000.0 / kTwoTo32 + 0.5);
  if (ms == 1000) {  // a fraction within half a millisecond of the next second
    ms = 0;
    ++seconds;
  }
  SYSTEMTIME out{};
  out.wMilliseconds = static_cast<uint16_t>(ms);
  out.wSecond = static_cast<uint16_t>(seconds % 60);
  out.wMinute = static_cast<uint16_t>(seconds / 60 % 60);
  out.wHour = static_cast<uint16_t>(seconds / 3600 % 24);
  const int64_t days = static_cast<int64_t>(seconds / 86400);
  out.wDayOfWeek = static_cast<uint16_t>((days + kDay1900 + 1) % 7);
  DateOfDayNumber(days + kDay1900, &out);
  return out;
}

CNtpTime CNtpTime::FromNetwork(const uint8_t bytes[8]) {
  uint64_t value = 0;
  for (int i = 0; i < 8; ++i) value = value << 8 | bytes[i];
  return CNtpTime(value);
}

void CNtpTime::ToNetwork(uint8_t bytes[8]) const {
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(m_Value >> (56 - 8 * i));
}

double CNtpTime::Subtract(CNtpTime a, CNtpTime b) {
  const bool negative = a.m_Value < b.m_Value;
  const uint64_t d = negative ? b.m_Value - a.m_Value : a.m_Value - b.m_Value;
  const double seconds = static_cast<double>(d >> 32) + static_cast<double>(d & 0xFFFFFFFFu) / kTwoTo32;
  return negative ? -seconds : seconds;
}

CNtpTime CNtpTime::AddSeconds(CNtpTime t, double seconds) {
  const double magnitude = std::fabs(seconds);
  const double whole = std::floor(magnitude);
  const uint64_t delta =
      (static_cast<uint64_t>(whole) << 32) + static_cast<uint64_t>((magnitude - whole) * 4294967295.0);
  return CNtpTime(seconds < 0 ? t.m_Value - delta : t.m_Value + delta);
}

int SetClockFromNtpTime(CNtpTime t) { return ce::SetSystemTime(t.ToSystemTime()) ? 1 : 0; }
