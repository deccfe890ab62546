// Wall clock of the device: the 16-byte SYSTEMTIME record, local and UTC time, a settable
// offset kept in the device folder, and a simulated clock that the fast sample source drives.
#pragma once
#include <cstdint>

struct SYSTEMTIME {
  uint16_t wYear;
  uint16_t wMonth;      // 1..12
  uint16_t wDayOfWeek;  // 0 = Sunday
  uint16_t wDay;        // 1..31
  uint16_t wHour;
  uint16_t wMinute;
  uint16_t wSecond;
  uint16_t wMilliseconds;
};
static_assert(sizeof(SYSTEMTIME) == 16);

namespace ce {

// 100-ns intervals since 1601-01-01 UTC (the file-time scale).
using FileTime = uint64_t;

// Current time. Real mode: machine clock plus the device offset. Simulated mode: the simulated
// clock. Local time follows the TZ of the process.
void GetSystemTime(SYSTEMTIME* utc);
void GetLocalTime(SYSTEMTIME* local);
FileTime NowFileTime();  // UTC

// Setting the time changes the device offset (persisted in the device folder), never the
// machine clock; on the simulated clock it moves the simulated time instead. Returns false for
// an invalid record or when the offset cannot be stored.
bool SetSystemTime(const SYSTEMTIME& utc);
bool SetLocalTime(const SYSTEMTIME& local);

// Conversions; false for an invalid record (month 13, day 32, ...).
bool SystemTimeToFileTime(const SYSTEMTIME& st, FileTime* ft);
bool FileTimeToSystemTime(FileTime ft, SYSTEMTIME* st);
bool LocalFileTimeToFileTime(FileTime local, FileTime* utc);
bool FileTimeToLocalFileTime(FileTime utc, FileTime* local);

// Simulated clock (fast mode): from Enable on, the clock reads `start` plus every Advance.
void EnableSimulatedClock(FileTime startUtc);
void DisableSimulatedClock();
bool IsSimulatedClock();
void AdvanceSimulatedClock(uint64_t microseconds);

// Monotonic milliseconds for time-outs and intervals (GetTickCount); always real time.
uint32_t GetTickCount();

}  // namespace ce
