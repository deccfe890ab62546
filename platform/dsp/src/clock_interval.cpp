#include "clock_interval.h"

namespace loop {

int64_t ClockInterval::Add(int64_t end) {
  const int64_t moved = m_Last < 0 ? 1 : end - m_Last;
  m_Last = end;
  int64_t closed = 0;
  if (moved >= 1 && moved <= m_Length) {
    const int64_t slot = (end - 1) / m_Length;  // the second ending at `end` lies in this slot
    if (slot != m_Slot) {
      if (m_Slot >= 0) closed = m_Slot * m_Length + m_Length;
      m_Slot = slot;
    }
  } else {
    m_Slot = (moved >= 1 ? end - 1 : end) / m_Length;
  }
  if (end == m_Slot * m_Length + m_Length) {
    closed = end;
    ++m_Slot;
  }
  return closed;
}

}  // namespace loop
