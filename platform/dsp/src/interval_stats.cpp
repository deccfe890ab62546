#include "interval_stats.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "ce/time.h"
#include "loop/record_layout.h"

namespace loop {
namespace {

constexpr uint32_t kGroupWords = rec::kStatGroupWords;

SYSTEMTIME TimeOf(int64_t seconds) {
  SYSTEMTIME t{};
  ce::FileTimeToSystemTime(static_cast<ce::FileTime>(seconds) * 10000000, &t);
  return t;
}

void PutFloat(uint32_t* record, uint32_t word, float v) { std::memcpy(record + word, &v, 4); }

}  // namespace

int64_t SecondsOfTime(const SYSTEMTIME& t) {
  ce::FileTime ft = 0;
  if (!ce::SystemTimeToFileTime(t, &ft)) return 0;
  return static_cast<int64_t>((ft + 5000000) / 10000000);  // nearest second
}

IntervalStats::IntervalStats(const std::array<uint32_t, 7>& lengths) : m_Lengths(lengths) {
  m_Slot.fill(-1);
  m_Column.reserve(3600);
}

void IntervalStats::Add(const float* values, const SYSTEMTIME& time, uint32_t* record) {
  std::memset(record + rec::kStatBlock, 0, (rec::kWords - rec::kStatBlock) * 4);
  const int64_t end = SecondsOfTime(time);
  const int64_t moved = m_Last < 0 ? 1 : end - m_Last;
  m_Last = end;
  for (uint32_t k = 0; k < rec::kStatIntervals; ++k) {
    const int64_t len = m_Lengths[k];
    if (moved >= 1 && moved <= len) {
      const int64_t slot = (end - 1) / len;  // the second ending at `end` lies in this slot
      if (slot != m_Slot[k]) {
        // Seconds were lost across the end of the running interval: close it there, without
        // this second.
        if (m_Seen[k]) {
          if (k == 0) Close(m_Slot[k] * len + len, record);
          record[rec::StatReady(k)] = 1;
        }
        m_Slot[k] = slot;
        m_Seen[k] = false;
      }
    } else {
      // The clock was set (back, or ahead by more than an interval): the running interval goes
      // on to the next end of the new time. A second no later than the last one ends nothing.
      m_Slot[k] = (moved >= 1 ? end - 1 : end) / len;
    }
    if (k == 0) {
      if (record[rec::StatReady(0)] == 0) {
        m_Values.insert(m_Values.end(), values, values + kGroupWords);
      } else {
        // The lost seconds closed the interval in this record: keep this second for the next one.
        m_Values.assign(values, values + kGroupWords);
      }
    }
    m_Seen[k] = true;
    if (end == m_Slot[k] * len + len) {
      if (k == 0 && record[rec::StatReady(0)] == 0) Close(end, record);
      record[rec::StatReady(k)] = 1;
      m_Seen[k] = false;
      ++m_Slot[k];
    }
  }
}

void IntervalStats::Close(int64_t endSecond, uint32_t* record) {
  const size_t n = m_Values.size() / kGroupWords;
  if (n == 0) return;
  const SYSTEMTIME t = TimeOf(endSecond);
  std::memcpy(record + rec::kStatTime, &t, sizeof t);
  const size_t rank95 = static_cast<size_t>(std::ceil(0.95 * static_cast<double>(n))) - 1;
  for (uint32_t w = 0; w < kGroupWords; ++w) {
    m_Column.clear();
    double sum = 0;
    for (size_t s = 0; s < n; ++s) {
      const float v = m_Values[s * kGroupWords + w];
      m_Column.push_back(v);
      sum += v;
    }
    const auto [mn, mx] = std::minmax_element(m_Column.begin(), m_Column.end());
    const float maximum = *mx, minimum = *mn;
    std::nth_element(m_Column.begin(), m_Column.begin() + static_cast<std::ptrdiff_t>(rank95), m_Column.end());
    PutFloat(record, rec::StatGroup(1) + w, maximum);
    PutFloat(record, rec::StatGroup(2) + w, static_cast<float>(sum / static_cast<double>(n)));
    PutFloat(record, rec::StatGroup(3) + w, minimum);
    PutFloat(record, rec::StatGroup(4) + w, m_Column[rank95]);
  }
  m_Values.clear();
}

}  // namespace loop
