#include "interval_stats.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ce/time.h"
#include "loop/record_layout.h"

namespace loop {
namespace {

namespace r = rec;

SYSTEMTIME At(int minute, int second) {
  return SYSTEMTIME{2026, 12, 4, 17, 10, static_cast<uint16_t>(minute), static_cast<uint16_t>(second), 0};
}

float Word(const std::vector<uint32_t>& record, uint32_t w) {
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
      EXPECT_EQ(Word(feed.record, r::StatGroup(1) + r::grp::kFreqHz), base + 60);
      EXPECT_FLOAT_EQ(Word(feed.record, r::StatGroup(2) + r::grp::kFreqHz), base + 30.5F);
      EXPECT_EQ(Word(feed.record, r::StatGroup(3) + r::grp::kFreqHz), base + 1);
      EXPECT_EQ(Word(feed.record, r::StatGroup(4) + r::grp::kFreqHz), base + 57);  // 57th of 60
      EXPECT_EQ(Word(feed.record, r::StatGroup(1) + r::grp::VoltHarmContent(2, 50)), -(base + 1));
      SYSTEMTIME t;
      std::memcpy(&t, &feed.record[r::kStatTime], sizeof t);
      EXPECT_EQ(t.wMinute, s / 60);
      EXPECT_EQ(t.wSecond, 0);
      EXPECT_GT(Word(feed.record, r::kStatReadyGate6), -0.001F);
    } else {
      EXPECT_EQ(mask, 0u) << s;
      EXPECT_EQ(feed.record[r::kStatTime], 0u);
    }
  }
}

TEST(IntervalStats, AClockJumpClosesTheRunningIntervalWithoutTheNewSecond) {
  Feed feed;
  for (int s = 31; s <= 40; ++s) EXPECT_EQ(feed.Add(0, s, 1.0F), 0u);
  EXPECT_NE(feed.Add(5, 10, 100.0F) & 1u, 0u);
  EXPECT_EQ(Word(feed.record, r::StatGroup(1) + r::grp::kFreqHz), 1.0F);
  SYSTEMTIME t;
  std::memcpy(&t, &feed.record[r::kStatTime], sizeof t);
  EXPECT_EQ(t.wMinute, 1);
  // The new second opens the next interval, which closes at 10:06:00 with it alone in it.
  for (int s = 11; s < 60; ++s) EXPECT_EQ(feed.Add(5, s, 100.0F), 0u);
  EXPECT_NE(feed.Add(6, 0, 100.0F) & 1u, 0u);
  EXPECT_EQ(Word(feed.record, r::StatGroup(3) + r::grp::kFreqHz), 100.0F);
}

}  // namespace
}  // namespace loop
