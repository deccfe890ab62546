#include "interval_stats.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ce/time.h"
#include "loop/record_layout.h"

namespace loop {
namespace {

namespace r = rec;

SYSTEMTIME At(int minute, int second) {
  return SYSTEMTIME{2026, 12, 4, 17, 10, static_cast<uint16_t>(minute), static_cast<uint16_t>(second), 0};
}

float RecordWord(const std::vector<uint32_t>& record, uint32_t w) {
  float v;
  std::memcpy(&v, &record[w], 4);
  return v;
}

struct Feed {
  IntervalStats stats{{60, 60, 60, 60, 60, 60, 120}};
  std::vector<uint32_t> record = std::vector<uint32_t>(r::kWords);
  std::vector<float> values = std::vector<float>(r::kStatGroupWords);

  // Returns the ready mask of the record.
  uint32_t Add(int minute, int second, float value) {
    values[r::grp::kFreqHz] = value;
    values[r::grp::VoltHarmContent(2, 50)] = -value;  // last per-phase word
    stats.Add(values.data(), At(minute, second), record.data());
    uint32_t mask = 0;
    for (uint32_t k = 0; k < r::kStatIntervals; ++k) mask |= record[r::StatReady(k)] != 0 ? 1u << k : 0u;
    return mask;
  }
};

TEST(IntervalStats, OneMinuteIntervalsCloseOnTheMinuteWithMaxMeanMinAnd95Percent) {
  Feed feed;
  std::vector<uint32_t> masks;
  // Seconds ending 10:00:01 .. 10:02:00 carry 1 .. 120.
  for (int s = 1; s <= 120; ++s) {
    const uint32_t mask = feed.Add(s / 60, s % 60, static_cast<float>(s));
    if (s == 60 || s == 120) {
      EXPECT_EQ(mask, s == 60 ? 0x3Fu : 0x7Fu) << s;
      const float base = s == 60 ? 0.0F : 60.0F;
      EXPECT_EQ(RecordWord(feed.record, r::StatGroup(1) + r::grp::kFreqHz), base + 60);
      EXPECT_FLOAT_EQ(RecordWord(feed.record, r::StatGroup(2) + r::grp::kFreqHz), base + 30.5F);
      EXPECT_EQ(RecordWord(feed.record, r::StatGroup(3) + r::grp::kFreqHz), base + 1);
      EXPECT_EQ(RecordWord(feed.record, r::StatGroup(4) + r::grp::kFreqHz), base + 57);  // 57th of 60
      EXPECT_EQ(RecordWord(feed.record, r::StatGroup(1) + r::grp::VoltHarmContent(2, 50)), -(base + 1));
      SYSTEMTIME t;
      std::memcpy(&t, &feed.record[r::kStatTime], sizeof t);
      EXPECT_EQ(t.wMinute, s / 60);
      EXPECT_EQ(t.wSecond, 0);
      EXPECT_GT(RecordWord(feed.record, r::kStatReadyGate6), -0.001F);
    } else {
      EXPECT_EQ(mask, 0u) << s;
      EXPECT_EQ(feed.record[r::kStatTime], 0u);
    }
  }
}

// Seconds given from 10:00:00 of the test day; each second's value is its place in the feed
// (1, 2, ...), so a closed interval's minimum and maximum name its first and last second.
TEST(IntervalStats, EachIntervalClosesOnceAcrossLostSecondsAndClockSettings) {
  struct Run {
    int from;  // end of the first second, seconds after 10:00:00
    int count;
  };
  struct Closed {
    int at;  // the end stamped, seconds after 10:00:00
    int first, last;
    std::string Text() const { return std::to_string(at) + ": " + std::to_string(first) + ".." + std::to_string(last); }
  };
  struct Case {
    const char* name;
    std::vector<Run> runs;
    std::vector<Closed> closed;
  };
  const Case cases[] = {
      // Lost seconds across 10:01:00 close that minute there; the next second opens the next one.
      {"seconds lost", {{31, 10}, {70, 60}}, {{60, 1, 10}, {120, 11, 61}}},
      {"set back an hour", {{61, 90}, {151 - 3600, 60}}, {{120, 1, 60}, {180 - 3600, 61, 120}}},
      {"set ahead an hour", {{61, 90}, {151 + 3600, 60}}, {{120, 1, 60}, {180 + 3600, 61, 120}}},
      {"set ahead onto an end", {{1, 30}, {3720, 3}}, {{3720, 1, 31}}},
      {"the same second twice at an end", {{1, 60}, {60, 5}}, {{60, 1, 60}}},
      // The clock passes 10:01:00 again: that end closes the seconds since the last one.
      {"set back past an end", {{1, 62}, {59, 5}}, {{60, 1, 60}, {60, 61, 64}}},
  };
  const ce::FileTime base = [] {
    ce::FileTime t = 0;
    EXPECT_TRUE(ce::SystemTimeToFileTime(At(0, 0), &t));
    return t;
  }();
  for (const Case& c : cases) {
    Feed feed;
    std::vector<std::string> closed, expected;
    for (const Closed& e : c.closed) expected.push_back(e.Text());
    int n = 0;
    for (const Run& run : c.runs) {
      for (int s = run.from; s < run.from + run.count; ++s) {
        SYSTEMTIME time{};
        ASSERT_TRUE(ce::FileTimeToSystemTime(base + static_cast<ce::FileTime>(s) * 10000000, &time));
        feed.values[r::grp::kFreqHz] = static_cast<float>(++n);
        feed.stats.Add(feed.values.data(), time, feed.record.data());
        if (feed.record[r::StatReady(0)] == 0) continue;
        SYSTEMTIME end;
        std::memcpy(&end, &feed.record[r::kStatTime], sizeof end);
        ce::FileTime at = 0;
        ASSERT_TRUE(ce::SystemTimeToFileTime(end, &at));
        closed.push_back(Closed{static_cast<int>((static_cast<int64_t>(at) - static_cast<int64_t>(base)) / 10000000),
                                static_cast<int>(RecordWord(feed.record, r::StatGroup(3) + r::grp::kFreqHz)),
                                static_cast<int>(RecordWord(feed.record, r::StatGroup(1) + r::grp::kFreqHz))}
                             .Text());
      }
    }
    EXPECT_EQ(closed, expected) << c.name;
  }
}

}  // namespace
}  // namespace loop
