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

IntervalStats::IntervalStats(const std::array<uint32_t, 7>& lengths) {
  for (uint32_t length : lengths) m_Intervals.emplace_back(length);
  m_Column.reserve(3600);
}

void IntervalStats::Add(const float* values, const SYSTEMTIME& time, uint32_t* record) {
  std::memset(record + rec::kStatBlock, 0, (rec::kWords - rec::kStatBlock) * 4);
  const int64_t end = SecondsOfTime(time);
  for (uint32_t k = 0; k < rec::kStatIntervals; ++k) {
    const int64_t closed = m_Intervals[k].Add(end);
    if (closed != 0) record[rec::StatReady(k)] = 1;
    if (k != 0) continue;
    if (closed != 0 && closed != end) {
      // Seconds were lost across an end: the interval closes there, without this second, which
      // opens the next one.
      Close(closed, record);
      m_Values.assign(values, values + kGroupWords);
    } else {
      m_Values.insert(m_Values.end(), values, values + kGroupWords);
      if (closed == end) Close(end, record);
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
