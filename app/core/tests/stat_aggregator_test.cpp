// CStatAggregator and CCp95Sorter: capacities, the descending insertion, whole and short days
// against a brute-force reference (sort the day's values, take the k-th largest).
#include "core/stat_aggregator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

#include "comm/app_data_promulgator.h"
#include "recording_channel.h"

namespace {

// What the protocol side received at each day change.
struct DistributedDay {
  SYSTEMTIME header;
  std::vector<float> maximum, minimum, average, cp95;
};

// A channel that keeps a copy of each finished day it is handed.
struct DayChannel : CRecordingChannel {
  int32_t PushIntervalStatistics(const CStatAggregator& record) override {
    auto block = [](const float* values) { return std::vector<float>(values, values + kStatElements); };
    days.push_back({record.Header(), block(record.Maximum()), block(record.Minimum()), block(record.Average()),
                    block(record.Cp95())});
    return 1;
  }
  std::vector<DistributedDay> days;
};

struct TestAggregator : CStatAggregator {};

void SetClock(int day, int hour, int minute) {
  SYSTEMTIME t{2024, 5, 0, static_cast<uint16_t>(day), static_cast<uint16_t>(hour), static_cast<uint16_t>(minute),
               0,    0};
  ce::FileTime ft = 0;
  ASSERT_TRUE(ce::SystemTimeToFileTime(t, &ft));
  ce::EnableSimulatedClock(ft);
}

// A deterministic value of element e in interval i.
float Value(int i, int e, int salt) {
  uint32_t x = static_cast<uint32_t>(i * 7919 + e * 104729 + salt * 1299709);
  x ^= x >> 13;
  x *= 0x5bd1e995u;
  x ^= x >> 15;
  return static_cast<float>(x % 100000) / 100.0f;
}

std::unique_ptr<AggregatorInput> Record(int day, int i) {
  auto record = std::make_unique<AggregatorInput>();
  record->header = SYSTEMTIME{
      2024, 5, 0, static_cast<uint16_t>(day), static_cast<uint16_t>(i / 6), static_cast<uint16_t>(i % 6 * 10), 0, 0};
  for (int e = 0; e < kStatElements; ++e) {
    record->maximum[e] = Value(i, e, 1);
    record->minimum[e] = Value(i, e, 2);
    record->average[e] = Value(i, e, 3);
  }
  return record;
}

// 10-minute intervals: every record carries 10-minute values, every twelfth 2-hour values.
uint32_t MaskOf(int i) { return kStatRegular | kStatTenMinute | (i % 12 == 0 ? kStatTwoHour : 0); }

class StatAggregatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    ASSERT_EQ(1, AppDataPromulgator::GetInstance()->Attach(&m_Channel));
    m_Aggregator = std::make_unique<TestAggregator>();
  }
  void TearDown() override {
    AppDataPromulgator::GetInstance()->Detach(&m_Channel);
    ce::DisableSimulatedClock();
  }

  // Feeds records 0 .. count-1 of day 5, then the first record of day 6.
  void FeedDay(int count) {
    for (int i = 0; i < count; ++i) m_Aggregator->AddRecord(*Record(5, i), MaskOf(i));
    m_Aggregator->AddRecord(*Record(6, 0), MaskOf(0));
  }

  DayChannel m_Channel;
  std::unique_ptr<TestAggregator> m_Aggregator;
};

TEST(Cp95SorterTest, InsertDescendingKeepsTheLargestValues) {
  struct Case {
    std::vector<float> values;
    int capacity;
    std::vector<float> kept;
  };
  const Case cases[] = {
      {{5, 3, 9}, 2, {9, 5}}, {{1, 2, 3, 4}, 3, {4, 3, 2}}, {{4, 3, 2, 1}, 3, {4, 3, 2}},
      {{7}, 1, {7}},          {{2, 8, 8, 1, 9}, 1, {9}},
  };
  for (const Case& c : cases) {
    float column[CCp95Sorter::kRows] = {};
    int count = 0;
    for (float v : c.values) {
      InsertDescending(column, 1, count, c.capacity, v);
      if (count < c.capacity) ++count;
    }
    EXPECT_EQ(c.kept, std::vector<float>(column, column + count)) << "capacity " << c.capacity;
  }
  // Ties keep the older value first: +0 entered before -0 stays in front.
  float column[3] = {};
  InsertDescending(column, 1, 0, 2, 0.0f);
  InsertDescending(column, 1, 1, 2, -0.0f);
  EXPECT_FALSE(std::signbit(column[0]));
  EXPECT_TRUE(std::signbit(column[1]));
  // Strided columns (the main table) leave the neighbouring columns alone.
  float table[4][2] = {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}};
  InsertDescending(&table[0][1], 2, 0, 3, 5);
  InsertDescending(&table[0][1], 2, 1, 3, 6);
  EXPECT_EQ(6, table[0][1]);
  EXPECT_EQ(5, table[1][1]);
  for (auto& row : table) EXPECT_EQ(-1, row[0]);
}

TEST_F(StatAggregatorTest, CapacitiesFollowTheTimeLeftInTheDay) {
  struct Case {
    int hour, minute, interval;
    int expected, regular, tenMinute, twoHour;
  };
  const Case cases[] = {
      {0, 0, 10, 144, 7, 7, 1},                          // 144 x 0.05 = 7.2; 12 x 0.05 = 0.6 raised to 1
      {0, 0, 1, 1440, 72, 7, 1},                         // the 73 rows hold 72 and a spare row
      {12, 0, 10, 72, 3, 3, 1},                          // a day started at noon expects half
      {23, 50, 10, 1, 1, 1, 1},  {0, 0, 0, 0, 1, 7, 1},  // interval never set
  };
  for (const Case& c : cases) {
    SetClock(5, c.hour, c.minute);
    EXPECT_EQ(1, m_Aggregator->StartDay(c.interval));
    EXPECT_EQ(c.expected, m_Aggregator->ExpectedCount()) << c.hour << ":" << c.minute << " / " << c.interval;
    EXPECT_EQ(c.regular, m_Aggregator->Sorter().Capacity(0));
    EXPECT_EQ(c.tenMinute, m_Aggregator->Sorter().Capacity(1));
    EXPECT_EQ(c.twoHour, m_Aggregator->Sorter().Capacity(2));
  }
}

// Reference for one element over records [0, count): maximum, minimum, average of the records
// that carried it, and the k-th largest of the values the sorter saw (all but the first record).
struct Reference {
  float maximum = -INFINITY, minimum = INFINITY, average = 0, cp95 = 0;
};

Reference ReferenceOf(int e, int count, int capacity, const std::function<bool(int)>& carries) {
  Reference r;
  std::vector<float> sorted;
  float sum = 0;
  int received = 0;
  for (int i = 0; i < count; ++i) {
    if (i > 0 && !carries(i)) continue;
    r.maximum = std::max(r.maximum, Value(i, e, 1));
    r.minimum = std::min(r.minimum, Value(i, e, 2));
    sum += Value(i, e, 3);
    ++received;
    if (i > 0) sorted.push_back(Value(i, e, 1));
  }
  r.average = sum / static_cast<float>(received);
  std::sort(sorted.rbegin(), sorted.rend());
  const int k = std::min<int>(capacity, static_cast<int>(sorted.size()));
  r.cp95 = k > 0 ? sorted[k - 1] : 0.0f;
  return r;
}

// Capacities of the main, the 10-minute and the 2-hour table.
void ExpectDay(const DistributedDay& day, int count, int capacity, int tenMinute, int twoHour) {
  struct Element {
    int e;
    int capacity;
    bool sorted;
    std::function<bool(int)> carries;
  };
  auto always = [](int) { return true; };
  const Element elements[] = {
      {0, capacity, true, always},
      {671, capacity, true, always},
      {672, capacity, false, always},
      {773, capacity, false, always},
      {774, capacity, true, always},
      {1000, capacity, true, always},
      {1753, capacity, false, always},
      {1766, capacity, true, always},
      {1767, tenMinute, true, always},
      {1769, tenMinute, true, always},
      {1770, twoHour, true, [](int i) { return i % 12 == 0; }},
      {1772, twoHour, true, [](int i) { return i % 12 == 0; }},
      {1773, capacity, false, always},
      {1776, capacity, true, always},
      {1785, capacity, true, always},
  };
  for (const Element& el : elements) {
    const Reference r = ReferenceOf(el.e, count, el.capacity, el.carries);
    EXPECT_EQ(r.maximum, day.maximum[el.e]) << "element " << el.e;
    EXPECT_EQ(r.minimum, day.minimum[el.e]) << "element " << el.e;
    EXPECT_FLOAT_EQ(r.average, day.average[el.e]) << "element " << el.e;
    EXPECT_EQ(el.sorted ? r.cp95 : 0.0f, day.cp95[el.e]) << "element " << el.e;
  }
}

TEST_F(StatAggregatorTest, AggregatesAWholeDay) {
  SetClock(5, 0, 0);
  m_Aggregator->StartDay(10);
  FeedDay(144);
  ASSERT_EQ(1u, m_Channel.days.size());
  EXPECT_EQ(5, m_Channel.days[0].header.wDay);
  EXPECT_EQ(23, m_Channel.days[0].header.wHour);
  EXPECT_EQ(50, m_Channel.days[0].header.wMinute);
  ExpectDay(m_Channel.days[0], 144, 7, 7, 1);

  // The next day starts over: its first record stands alone.
  SetClock(6, 0, 10);
  m_Aggregator->AddRecord(*Record(7, 0), MaskOf(0));
  ASSERT_EQ(2u, m_Channel.days.size());
  EXPECT_EQ(Value(0, 0, 1), m_Channel.days[1].maximum[0]);
  EXPECT_EQ(Value(0, 0, 3), m_Channel.days[1].average[0]);
  EXPECT_EQ(0.0f, m_Channel.days[1].cp95[0]);
}

TEST_F(StatAggregatorTest, AShortDayUsesTheRecordsItReceived) {
  // Capacity 7, but only 4 records: the average is over 4, the 95 % value the smallest of the
  // 3 sorted values (the first record is not sorted).
  SetClock(5, 0, 0);
  m_Aggregator->StartDay(10);
  FeedDay(4);
  ASSERT_EQ(1u, m_Channel.days.size());
  ExpectDay(m_Channel.days[0], 4, 7, 7, 1);
  EXPECT_NE(0.0f, m_Channel.days[0].cp95[0]);
}

TEST_F(StatAggregatorTest, RecordsWithoutTheirKindBitAreNotCombined) {
  SetClock(5, 0, 0);
  m_Aggregator->StartDay(10);
  m_Aggregator->AddRecord(*Record(5, 0), kStatRegular);
  m_Aggregator->AddRecord(*Record(5, 1), kStatTenMinute);  // regular values not combined
  m_Aggregator->AddRecord(*Record(6, 0), kStatRegular);
  ASSERT_EQ(1u, m_Channel.days.size());
  const DistributedDay& day = m_Channel.days[0];
  EXPECT_EQ(Value(0, 0, 1), day.maximum[0]);
  EXPECT_EQ(Value(0, 0, 3), day.average[0]);
  EXPECT_EQ(std::max(Value(0, 1767, 1), Value(1, 1767, 1)), day.maximum[1767]);
  EXPECT_FLOAT_EQ((Value(0, 1767, 3) + Value(1, 1767, 3)) / 2, day.average[1767]);
  EXPECT_EQ(Value(0, 1770, 3), day.average[1770]);
}

TEST_F(StatAggregatorTest, ADayWithoutAnIntervalNeitherCrashesNorOverflows) {
  // Nothing set the interval: the sorter keeps its construction capacity, which must leave
  // the spare row; the day change then starts a day with no interval.
  SetClock(5, 0, 0);
  FeedDay(100);
  ASSERT_EQ(1u, m_Channel.days.size());
  ExpectDay(m_Channel.days[0], 100, CCp95Sorter::kRows - 1, 1, 1);
  EXPECT_EQ(0, m_Aggregator->ExpectedCount());
  FeedDay(3);
  ASSERT_EQ(3u, m_Channel.days.size());  // day 5 again after day 6, then day 6
  EXPECT_FLOAT_EQ(ReferenceOf(0, 3, 1, [](int) { return true; }).average, m_Channel.days[2].average[0]);
}

}  // namespace
