// An interval of a fixed length aligned to the clock, followed second by second. Each second
// should end one second after the last. Up to an interval later, seconds were lost: an end passed
// meanwhile closes the running interval there. Earlier, or later still, the clock was set: the
// running interval keeps its seconds and closes at the next end of the new time, so every
// interval closes once, at the clock's time of its end. A second no later than the last one ends
// nothing.
#pragma once
#include <cstdint>

namespace loop {

class ClockInterval {
 public:
  explicit ClockInterval(int64_t seconds) : m_Length(seconds) {}

  // Takes the second ending at `end` (seconds). Returns the end of the interval that closes:
  // `end` when this second ends the running interval, an earlier end when seconds were lost
  // across it (this second then opens the next one); 0 when none closes.
  int64_t Add(int64_t end);

 private:
  int64_t m_Length;
  int64_t m_Slot = -1;  // the running interval ends at (slot + 1) x length; none yet
  int64_t m_Last = -1;  // end of the last second, none yet
};

}  // namespace loop
