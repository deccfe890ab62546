// Conversions between the protocol's UTC time, SYSTEMTIME and the file-time scale.
#include <cstring>

#include "stack.h"

namespace tq {
namespace {

constexpr uint64_t kTicksPerSecond = 10'000'000;      // 100-ns units
constexpr uint64_t kEpochOffset = 11'644'473'600ULL;  // seconds 1601-01-01 .. 1970-01-01
constexpr uint64_t kFractionUnit = 1ULL << 24;
// Time quality: clock synchronised with 10 bits of accuracy; 0x20 marks a clock not synchronised.
constexpr byte kQualitySynced = 0x0A;
constexpr byte kQualityNotSynced = 0x2A;

uint64_t RoundDiv(uint64_t num, uint64_t den) { return (num + den / 2) / den; }

bool ToFileTime(const UTCTIME& u, uint64_t* ft) {
  if (u.fractionOfSecond >= kFractionUnit) return false;
  uint64_t ticks = RoundDiv(u.fractionOfSecond * kTicksPerSecond, kFractionUnit);
  *ft = (u.secondSinceEpoch + kEpochOffset) * kTicksPerSecond + ticks;
  return true;
}

bool FromFileTime(uint64_t ft, UTCTIME* u) {
  uint64_t secs = ft / kTicksPerSecond;
  uint64_t fraction = RoundDiv((ft % kTicksPerSecond) * kFractionUnit, kTicksPerSecond);
  if (fraction == kFractionUnit) {  // rounded up to the next second
    ++secs;
    fraction = 0;
  }
  if (secs < kEpochOffset || secs - kEpochOffset > UINT32_MAX) return false;
  u->secondSinceEpoch = static_cast<uint32_t>(secs - kEpochOffset);
  u->fractionOfSecond = static_cast<uint32_t>(fraction);
  u->timeQuality = GetTimeSynced() ? kQualitySynced : kQualityNotSynced;
  return true;
}

}  // namespace
}  // namespace tq

using namespace tq;

extern "C" {

void UtcToSystemTime(void*, UTCTIME* utc, SYSTEMTIME* st) {
  if (!st) {
    Fail(TQERR_ARG, "UtcToSystemTime: null output");
    return;
  }
  std::memset(st, 0, sizeof *st);
  uint64_t ft;
  if (!utc || !ToFileTime(*utc, &ft) || !ce::FileTimeToSystemTime(ft, st))
    Fail(TQERR_ARG, "UtcToSystemTime: bad UTC time");
}

void SystemTimeToUtc(void*, SYSTEMTIME* st, UTCTIME* utc) {
  if (!utc) {
    Fail(TQERR_ARG, "SystemTimeToUtc: null output");
    return;
  }
  *utc = UTCTIME{};
  uint64_t ft;
  if (!st || !ce::SystemTimeToFileTime(*st, &ft) || !FromFileTime(ft, utc)) {
    *utc = UTCTIME{};
    Fail(TQERR_ARG, "SystemTimeToUtc: time not representable as UTC time");
  }
}

void UtcToFtTime(void*, UTCTIME* utc, DTTIME* dt) {
  if (!dt) {
    Fail(TQERR_ARG, "UtcToFtTime: null output");
    return;
  }
  dt->m_FileTime = 0;
  if (!utc || !ToFileTime(*utc, &dt->m_FileTime)) {
    dt->m_FileTime = 0;
    Fail(TQERR_ARG, "UtcToFtTime: bad UTC time");
  }
}

void FtTimeToUtc(void*, DTTIME* dt, UTCTIME* utc) {
  if (!utc) {
    Fail(TQERR_ARG, "FtTimeToUtc: null output");
    return;
  }
  *utc = UTCTIME{};
  if (!dt || !FromFileTime(dt->m_FileTime, utc)) {
    *utc = UTCTIME{};
    Fail(TQERR_ARG, "FtTimeToUtc: time not representable as UTC time");
  }
}

}  // extern "C"
