// Interval statistics of the per-second values, over intervals aligned to the clock. The record
// that closes an interval carries the interval's end time, the four group records (maximum,
// mean, minimum and 95 % value, the order of the statistics files) and the ready flags.
// Each second should end one second after the last. Up to an interval later, seconds were lost:
// an interval end passed meanwhile closes its interval there. Earlier, or later still, the clock
// was set: the running interval keeps its seconds and closes at the next end of the new time, so
// every interval closes once, stamped with the clock's time of its end.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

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

  std::array<uint32_t, 7> m_Lengths;
  std::array<int64_t, 7> m_Slot{};  // running interval per length: it ends at (slot + 1) x length
  std::array<bool, 7> m_Seen{};     // values seen in the running slot
  int64_t m_Last = -1;              // end of the last second, none yet
  std::vector<float> m_Values;      // seconds x group words, first interval
  std::vector<float> m_Column;
};

}  // namespace loop
