#include "ce/time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>

#include "scoped_clock.h"
#include "temp_device_dir.h"

namespace {

SYSTEMTIME St(int y, int mo, int d, int h, int mi, int s, int ms) {
  SYSTEMTIME st{};
  st.wYear = y;
  st.wMonth = mo;
  st.wDay = d;
  st.wHour = h;
  st.wMinute = mi;
  st.wSecond = s;
  st.wMilliseconds = ms;
  return st;
}

TEST(Clock, ConvertsKnownFileTimes) {
  struct Case {
    SYSTEMTIME st;
    ce::FileTime ft;
    int dayOfWeek;
  } cases[] = {
      {St(1601, 1, 1, 0, 0, 0, 0), 0, 1},
      {St(1970, 1, 1, 0, 0, 0, 0), 116444736000000000ull, 4},
      {St(2000, 2, 29, 12, 34, 56, 789), 125963012967890000ull, 2},
      {St(2024, 12, 31, 23, 59, 59, 999), 133801631999990000ull, 2},
  };
  for (const auto& c : cases) {
    ce::FileTime ft = 1;
    ASSERT_TRUE(ce::SystemTimeToFileTime(c.st, &ft));
    EXPECT_EQ(ft, c.ft);
    SYSTEMTIME back{};
    ASSERT_TRUE(ce::FileTimeToSystemTime(c.ft, &back));
    EXPECT_EQ(back.wYear, c.st.wYear);
    EXPECT_EQ(back.wMonth, c.st.wMonth);
    EXPECT_EQ(back.wDay, c.st.wDay);
    EXPECT_EQ(back.wHour, c.st.wHour);
    EXPECT_EQ(back.wMinute, c.st.wMinute);
    EXPECT_EQ(back.wSecond, c.st.wSecond);
    EXPECT_EQ(back.wMilliseconds, c.st.wMilliseconds);
    EXPECT_EQ(back.wDayOfWeek, c.dayOfWeek);
  }
}

TEST(Clock, RejectsInvalidRecords) {
  const SYSTEMTIME bad[] = {St(2023, 13, 1, 0, 0, 0, 0),  St(2023, 0, 1, 0, 0, 0, 0),  St(2023, 1, 32, 0, 0, 0, 0),
                            St(2023, 2, 29, 0, 0, 0, 0),  St(1900, 2, 29, 0, 0, 0, 0), St(2023, 1, 1, 24, 0, 0, 0),
                            St(2023, 1, 1, 0, 60, 0, 0),  St(2023, 1, 1, 0, 0, 60, 0), St(2023, 1, 1, 0, 0, 0, 1000),
                            St(1600, 12, 31, 0, 0, 0, 0), St(2023, 4, 31, 0, 0, 0, 0)};
  for (const auto& st : bad) {
    ce::FileTime ft = 7;
    EXPECT_FALSE(ce::SystemTimeToFileTime(st, &ft));
    EXPECT_EQ(ft, 7u);
    EXPECT_FALSE(ce::SetSystemTime(st));
  }
  SYSTEMTIME out{};
  EXPECT_FALSE(ce::FileTimeToSystemTime(0x8000000000000000ull, &out));
}

TEST(Clock, LocalTimeFollowsTz) {
  ScopedTimeZone zone("CST-8");
  ce::FileTime utc, local, back;
  ASSERT_TRUE(ce::SystemTimeToFileTime(St(2024, 3, 1, 20, 0, 0, 250), &utc));
  ASSERT_TRUE(ce::FileTimeToLocalFileTime(utc, &local));
  SYSTEMTIME st{};
  ASSERT_TRUE(ce::FileTimeToSystemTime(local, &st));
  EXPECT_EQ(st.wDay, 2);
  EXPECT_EQ(st.wHour, 4);
  EXPECT_EQ(st.wMilliseconds, 250);
  ASSERT_TRUE(ce::LocalFileTimeToFileTime(local, &back));
  EXPECT_EQ(back, utc);
}

TEST(Clock, SimulatedClockReadsStartPlusAdvances) {
  ce::FileTime start;
  ASSERT_TRUE(ce::SystemTimeToFileTime(St(2024, 5, 6, 7, 8, 9, 0), &start));
  ce::EnableSimulatedClock(start);
  EXPECT_TRUE(ce::IsSimulatedClock());
  EXPECT_EQ(ce::NowFileTime(), start);
  for (int i = 0; i < 25; ++i) ce::AdvanceSimulatedClock(40000);  // 25 blocks of 40 ms
  EXPECT_EQ(ce::NowFileTime(), start + 10000000ull);
  SYSTEMTIME st{};
  ce::GetSystemTime(&st);
  EXPECT_EQ(st.wSecond, 10);
  EXPECT_EQ(st.wMilliseconds, 0);
  ce::DisableSimulatedClock();
  EXPECT_FALSE(ce::IsSimulatedClock());
}

TEST(Clock, SettingTheTimeKeepsAnOffsetInTheDeviceFolder) {
  TempDeviceDir dev;
  const SYSTEMTIME target = St(2031, 7, 15, 10, 0, 0, 0);
  ce::FileTime targetFt;
  ASSERT_TRUE(ce::SystemTimeToFileTime(target, &targetFt));
  ASSERT_TRUE(ce::SetSystemTime(target));
  ce::FileTime now = ce::NowFileTime();
  EXPECT_GE(now, targetFt);
  EXPECT_LT(now - targetFt, 60ull * 10000000ull);

  std::ifstream in(dev.Path() + "clock_offset");
  long long offset = 0;
  in >> offset;
  EXPECT_GT(offset, 0);

  // Machine clock untouched: real time is years before the target.
  EXPECT_LT(static_cast<ce::FileTime>(std::time(nullptr)) * 10000000ull + 116444736000000000ull, targetFt);

  // Another device folder has its own clock.
  {
    TempDeviceDir other;
    EXPECT_LT(ce::NowFileTime(), targetFt);
  }
}

TEST(Clock, SetLocalTimeAppliesTheZone) {
  TempDeviceDir dev;
  ScopedTimeZone zone("CST-8");
  ASSERT_TRUE(ce::SetLocalTime(St(2030, 1, 1, 8, 0, 0, 0)));
  SYSTEMTIME utc{};
  ce::GetSystemTime(&utc);
  EXPECT_EQ(utc.wYear, 2030);
  EXPECT_EQ(utc.wHour, 0);
}

TEST(Clock, TickCountIsMonotonic) {
  uint32_t a = ce::GetTickCount();
  uint32_t b = ce::GetTickCount();
  EXPECT_LE(b - a, 1000u);
}

}  // namespace
