// Interval statistics of the per-second values, over intervals aligned to the clock. The record
// that closes an interval carries the interval's end time, the four group records (maximum,
// mean, minimum and 95 % value, the order of the statistics files) and the ready flags.
// Every interval closes once, stamped with the clock's time of its end, across lost seconds and
// clock settings (see clock_interval.h).
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "clock_interval.h"

struct SYSTEMTIME;

namespace loop {

// A local time rounded to whole seconds (seconds since 1601).
int64_t SecondsOfTime(const SYSTEMTIME& time);

class IntervalStats {
 public:
  // Interval lengths in seconds; the group records cover the first interval.
  explicit IntervalStats(const std::array<uint32_t, 7>& lengths);

  // values: one second in the group-record layout; time: local time at the end of that second.
  // Clears the record's statistics words and fills them when an interval closes.
  void Add(const float* values, const SYSTEMTIME& time, uint32_t* record);

 private:
  void Close(int64_t endSecond, uint32_t* record);

  std::vector<ClockInterval> m_Intervals;
  std::vector<float> m_Values;  // seconds x group words, first interval
  std::vector<float> m_Column;
};

}  // namespace loop
