#include <gtest/gtest.h>

#include "TimeStamp.h"
#include "pqdif.h"

namespace {

struct StCase {
  SYSTEMTIME st;
  uint32_t day;
  double sec;
};

TEST(TimeStamp, SystemTimeConvertsToDayAndSecondsAndBack) {
  const StCase cases[] = {
      {{1970, 1, 4, 1, 0, 0, 0, 0}, 25569, 0.0},
      // The milliseconds pass through the single-precision 0.001.
      {{2014, 8, 4, 7, 12, 30, 15, 250}, 41858, 45015.250000011874},
  };
  for (const auto& c : cases) {
    TIMESTAMPPQDIF ts{};
    ASSERT_TRUE(PQDIFStToTs(&c.st, &ts));
    EXPECT_EQ(ts.day, c.day);
    EXPECT_DOUBLE_EQ(ts.sec, c.sec);
    SYSTEMTIME back{};
    ASSERT_TRUE(PQDIFTsToSt(&ts, &back));
    EXPECT_EQ(back.wYear, c.st.wYear);
    EXPECT_EQ(back.wMonth, c.st.wMonth);
    EXPECT_EQ(back.wDay, c.st.wDay);
    EXPECT_EQ(back.wHour, c.st.wHour);
    EXPECT_EQ(back.wMinute, c.st.wMinute);
    EXPECT_EQ(back.wSecond, c.st.wSecond);
    EXPECT_EQ(back.wMilliseconds, c.st.wMilliseconds);
  }
}

TEST(TimeStamp, SecondsBeyondOneDayCarryOnTheWayBack) {
  const struct {
    TIMESTAMPPQDIF ts;
    SYSTEMTIME want;
  } cases[] = {
      {{25569, 3600.5}, {1970, 1, 0, 1, 1, 0, 0, 500}},
      {{25569, 111600.0}, {1970, 1, 0, 2, 7, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SYSTEMTIME st{};
    PQDIFTsToSt(&c.ts, &st);
    EXPECT_EQ(st.wDay, c.want.wDay);
    EXPECT_EQ(st.wHour, c.want.wHour);
    EXPECT_EQ(st.wMinute, c.want.wMinute);
    EXPECT_EQ(st.wMilliseconds, c.want.wMilliseconds);
  }
}

TEST(TimeStamp, LocalOffsetIsAddedToTheSecondsOnly) {
  // 1970-01-01 23:00:00 UTC, 15:59:59 and 16:00:00 UTC of 2026-12-17.
  const uint64_t day2026 = 20804ull * 86400;
  EXPECT_EQ(SecondsToTs(23 * 3600).day, 25569u);
  EXPECT_DOUBLE_EQ(SecondsToTs(23 * 3600).sec, 111600.0);
  EXPECT_DOUBLE_EQ(SecondsToTs(day2026 + 16 * 3600 - 1).sec, 86399.0);
  EXPECT_DOUBLE_EQ(SecondsToTs(day2026 + 16 * 3600).sec, 86400.0);
  EXPECT_EQ(SecondsToTs(day2026 + 16 * 3600).day, 25569u + 20804u);
}

}  // namespace

namespace {

TEST(TimeStamp, NowFollowsTheClockInUtcPlusEightHours) {
  SYSTEMTIME st{2026, 12, 4, 17, 15, 59, 59, 0};
  ce::FileTime ft = 0;
  ASSERT_TRUE(ce::SystemTimeToFileTime(st, &ft));
  ce::EnableSimulatedClock(ft);
  const TIMESTAMPPQDIF before = TimeNowTs();
  ce::AdvanceSimulatedClock(1000000);
  const TIMESTAMPPQDIF after = TimeNowTs();
  ce::DisableSimulatedClock();
  EXPECT_EQ(before.day, 25569u + 20804u);
  EXPECT_DOUBLE_EQ(before.sec, 86399.0);
  EXPECT_EQ(after.day, before.day);
  EXPECT_DOUBLE_EQ(after.sec, 86400.0);
}

}  // namespace
