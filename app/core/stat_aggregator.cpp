#include "core/stat_aggregator.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "comm/app_data_promulgator.h"

namespace {

struct ElementRange {
  int first;
  int last;  // inclusive
};

// Elements whose values the main table sorts.
constexpr ElementRange kSortedRanges[] = {{0, 671}, {774, 821}, {924, 1752}, {1756, 1766}, {1776, 1785}};

constexpr int kTenMinuteFirst = 1767;
constexpr int kTwoHourFirst = 1770;
constexpr int kSmallColumns = 3;

// Values kept for a day expecting `expected` values: 5 %, at least 1, within the table.
int CapacityFor(int expected) { return std::clamp(static_cast<int>(expected * 0.05), 1, CCp95Sorter::kRows - 1); }

}  // namespace

void InsertDescending(float* column, int stride, int count, int capacity, float value) {
  int position = 0;
  while (position < count && !(column[position * stride] < value)) ++position;
  // With the column full the entries move into the spare position just past the capacity.
  const int last = std::min(count, capacity);
  for (int i = last; i > position; --i) column[i * stride] = column[(i - 1) * stride];
  column[position * stride] = value;
}

CCp95Sorter::CCp95Sorter() {
  Clear();
  // The last row stays spare for InsertDescending, also before the first Setup.
  m_Capacity[0] = kRows - 1;
  m_Capacity[1] = m_Capacity[2] = 1;
}

void CCp95Sorter::Setup(int regular, int tenMinute, int twoHour) {
  m_Capacity[0] = CapacityFor(regular);
  m_Capacity[1] = CapacityFor(tenMinute);
  m_Capacity[2] = CapacityFor(twoHour);
  std::fill(std::begin(m_Count), std::end(m_Count), 0);
}

void CCp95Sorter::AddRecord(const float* maximum) {
  for (const ElementRange& range : kSortedRanges)
    for (int e = range.first; e <= range.last; ++e)
      InsertDescending(&m_Main[0][e], kStatElements, m_Count[0], m_Capacity[0], maximum[e]);
  if (m_Count[0] < m_Capacity[0]) ++m_Count[0];
}

void CCp95Sorter::Add10MinValues(const float* maximum) {
  for (int c = 0; c < kSmallColumns; ++c)
    InsertDescending(m_TenMinute[c], 1, m_Count[1], m_Capacity[1], maximum[kTenMinuteFirst + c]);
  if (m_Count[1] < m_Capacity[1]) ++m_Count[1];
}

void CCp95Sorter::Add2HourValues(const float* maximum) {
  for (int c = 0; c < kSmallColumns; ++c)
    InsertDescending(m_TwoHour[c], 1, m_Count[2], m_Capacity[2], maximum[kTwoHourFirst + c]);
  if (m_Count[2] < m_Capacity[2]) ++m_Count[2];
}

void CCp95Sorter::Clear() {
  std::memset(m_Main, 0, sizeof(m_Main));
  std::memset(m_TenMinute, 0, sizeof(m_TenMinute));
  std::memset(m_TwoHour, 0, sizeof(m_TwoHour));
  std::fill(std::begin(m_Count), std::end(m_Count), 0);
  m_ResultRow = 0;
}

void CCp95Sorter::Finish() {
  // The smallest kept value sits at the capacity's position, or at the last value entered
  // when a short day entered fewer; with nothing entered the table's zeros stand.
  auto smallest = [this](int table) { return std::max(1, std::min(m_Count[table], m_Capacity[table])) - 1; };
  m_ResultRow = smallest(0);
  float* row = m_Main[m_ResultRow];
  for (int c = 0; c < kSmallColumns; ++c) {
    row[kTenMinuteFirst + c] = m_TenMinute[c][smallest(1)];
    row[kTwoHourFirst + c] = m_TwoHour[c][smallest(2)];
  }
}

const float* CCp95Sorter::GetResultRow() const { return m_Main[m_ResultRow]; }

// Elements that arrive together: their ranges, their bit of the kind mask and the sorter table
// they feed.
struct CStatAggregator::Group {
  int index;
  uint32_t bit;
  const ElementRange* ranges;
  int rangeCount;
  void (CCp95Sorter::*feed)(const float*);
};

namespace {

constexpr ElementRange kRegularRanges[] = {{0, 1766}, {1773, 1785}};
constexpr ElementRange kTenMinuteRange[] = {{kTenMinuteFirst, kTenMinuteFirst + 2}};
constexpr ElementRange kTwoHourRange[] = {{kTwoHourFirst, kTwoHourFirst + 2}};

}  // namespace

const CStatAggregator::Group CStatAggregator::kGroups[3] = {
    {0, kStatRegular, kRegularRanges, 2, &CCp95Sorter::AddRecord},
    {1, kStatTenMinute, kTenMinuteRange, 1, &CCp95Sorter::Add10MinValues},
    {2, kStatTwoHour, kTwoHourRange, 1, &CCp95Sorter::Add2HourValues},
};

CStatAggregator& CStatAggregator::GetInstance() {
  static CStatAggregator instance;
  return instance;
}

CStatAggregator::CStatAggregator() {
  std::memset(m_Maximum, 0, sizeof(m_Maximum));
  std::memset(m_Minimum, 0, sizeof(m_Minimum));
  std::memset(m_Average, 0, sizeof(m_Average));
  std::memset(m_Cp95, 0, sizeof(m_Cp95));
}

void CStatAggregator::AddGroup(const Group& group, const AggregatorInput& record, uint32_t mask) {
  const bool first = m_FirstRecord[group.index] != 0;
  if (!first && (mask & group.bit) == 0) return;
  for (int r = 0; r < group.rangeCount; ++r) {
    for (int e = group.ranges[r].first; e <= group.ranges[r].last; ++e) {
      if (first) {
        m_Maximum[e] = record.maximum[e];
        m_Minimum[e] = record.minimum[e];
        m_Average[e] = record.average[e];
      } else {
        m_Maximum[e] = std::max(m_Maximum[e], record.maximum[e]);
        m_Minimum[e] = std::min(m_Minimum[e], record.minimum[e]);
        m_Average[e] += record.average[e];
      }
    }
  }
  ++m_Received[group.index];
  if (first) m_FirstRecord[group.index] = 0;
  else (m_Sorter.*group.feed)(record.maximum);
}

void CStatAggregator::AddRecord(const AggregatorInput& record, uint32_t mask) {
  if (m_CurrentDay != 0 && record.header.wDay != m_CurrentDay) FinishDay();
  m_CurrentDay = record.header.wDay;
  m_Header = record.header;

  for (const Group& group : kGroups) AddGroup(group, record, mask);
}

void CStatAggregator::FinishDay() {
  // Each group's average block holds the sum of the averages it received.
  for (const Group& group : kGroups) {
    const float received = static_cast<float>(std::max(1, m_Received[group.index]));
    for (int r = 0; r < group.rangeCount; ++r)
      for (int e = group.ranges[r].first; e <= group.ranges[r].last; ++e) m_Average[e] /= received;
  }
  m_Sorter.Finish();
  std::memcpy(m_Cp95, m_Sorter.GetResultRow(), sizeof(m_Cp95));
  AppDataPromulgator::GetInstance()->DistributeIntervalStatistics(*this);
  Reset();
}

int CStatAggregator::StartDay(int interval) {
  SYSTEMTIME now{};
  ce::GetLocalTime(&now);
  const int minutesLeft = (24 - now.wHour) * 60 - now.wMinute;
  std::fill(std::begin(m_FirstRecord), std::end(m_FirstRecord), 1);
  std::fill(std::begin(m_Received), std::end(m_Received), 0);
  m_Interval = interval;
  // An interval that was never set expects no regular records rather than dividing by zero.
  const int regular = interval > 0 ? minutesLeft / interval : 0;
  m_Sorter.Setup(regular, minutesLeft / 10, minutesLeft / 120);
  m_ExpectedCount = regular;
  return 1;
}

void CStatAggregator::Reset() {
  m_Sorter.Clear();
  std::memset(m_Maximum, 0, sizeof(m_Maximum));
  std::memset(m_Minimum, 0, sizeof(m_Minimum));
  std::memset(m_Average, 0, sizeof(m_Average));
  std::memset(m_Cp95, 0, sizeof(m_Cp95));
  m_FirstRecord[0] = 1;
  StartDay(m_Interval);
}
