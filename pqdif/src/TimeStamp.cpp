// PQDIF time stamps: day count since 1899-12-30 and seconds of that day.
#include "TimeStamp.h"

#include <algorithm>
#include <cmath>

#include "pqdif.h"

namespace {

constexpr uint64_t kFileTimeUnixEpoch = 116444736000000000ull;
constexpr uint32_t kUnixEpochDay = 25569;
constexpr double kLocalOffsetSeconds = 28800.0;

int32_t StToUnixSeconds(const SYSTEMTIME& st) {
  ce::FileTime ft = 0;
  ce::SystemTimeToFileTime(st, &ft);
  return static_cast<int32_t>((static_cast<int64_t>(ft) - static_cast<int64_t>(kFileTimeUnixEpoch)) / 10000000);
}

void UnixSecondsToSt(int32_t s, SYSTEMTIME* st) {
  const int64_t ft = static_cast<int64_t>(s) * 10000000 + static_cast<int64_t>(kFileTimeUnixEpoch);
  ce::FileTimeToSystemTime(static_cast<ce::FileTime>(ft), st);
}

}  // namespace

uint64_t UtcNowSeconds() {
  SYSTEMTIME st;
  ce::GetSystemTime(&st);
  ce::FileTime ft = 0;
  if (!ce::SystemTimeToFileTime(st, &ft)) return 0;
  return (ft - kFileTimeUnixEpoch) / 10000000u;
}

TIMESTAMPPQDIF SecondsToTs(uint64_t s) {
  TIMESTAMPPQDIF ts;
  ts.day = static_cast<uint32_t>(s) / 86400u + kUnixEpochDay;
  ts.sec = static_cast<double>(static_cast<int64_t>(s) % 86400) + kLocalOffsetSeconds;
  return ts;
}

TIMESTAMPPQDIF TimeNowTs() { return SecondsToTs(UtcNowSeconds()); }

bool PQDIFStToTs(const SYSTEMTIME* st, TIMESTAMPPQDIF* ts) {
  const float milli = 0.001f;
  const double seconds = static_cast<double>(st->wHour * 3600 + st->wMinute * 60 + st->wSecond) +
                         static_cast<double>(st->wMilliseconds) * static_cast<double>(milli);
  SYSTEMTIME midnight = *st;
  midnight.wHour = midnight.wMinute = midnight.wSecond = midnight.wMilliseconds = 0;
  const int32_t unix = StToUnixSeconds(midnight);
  ts->day = static_cast<uint32_t>(unix / 86400 + static_cast<int32_t>(kUnixEpochDay));
  ts->sec = seconds;
  return true;
}

bool PQDIFTsToSt(const TIMESTAMPPQDIF* ts, SYSTEMTIME* st) {
  const double given = ts->sec;  // copied out of the packed record
  const double sec = std::isfinite(given) ? std::clamp(given, -2147483648.0, 2147483647.0) : 0.0;
  const int32_t whole = static_cast<int32_t>(sec);
  const uint32_t s = (ts->day - kUnixEpochDay) * 86400u + static_cast<uint32_t>(whole);
  UnixSecondsToSt(static_cast<int32_t>(s), st);
  st->wMilliseconds = static_cast<uint16_t>(static_cast<int32_t>((sec - whole) * 1000.0));
  return true;
}
