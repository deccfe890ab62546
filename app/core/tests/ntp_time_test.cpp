// CNtpTime against calendar times converted by Python's datetime (make_ntp_time_cases.py).
#include "core/ntp_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

struct Case {
  uint16_t year, month, day, hour, minute, second, ms, dayOfWeek;
  uint32_t seconds, fraction;
};

const Case kCases[] = {
#include "ntp_time_cases.inc"
};

TEST(NtpTimeTest, ConvertsCalendarTimesBothWays) {
  for (const Case& c : kCases) {
    const SYSTEMTIME st{c.year, c.month, 0, c.day, c.hour, c.minute, c.second, c.ms};
    const CNtpTime t = CNtpTime::FromSystemTime(st);
    EXPECT_EQ(c.seconds, t.Seconds()) << c.year << "-" << c.month << "-" << c.day;
    EXPECT_EQ(c.fraction, t.Fraction()) << c.year << "-" << c.month << "-" << c.day << " ms " << c.ms;

    const SYSTEMTIME back = CNtpTime(uint64_t{c.seconds} << 32 | c.fraction).ToSystemTime();
    EXPECT_EQ(c.year, back.wYear);
    EXPECT_EQ(c.month, back.wMonth);
    EXPECT_EQ(c.day, back.wDay);
    EXPECT_EQ(c.dayOfWeek, back.wDayOfWeek) << c.year << "-" << c.month << "-" << c.day;
    EXPECT_EQ(c.hour, back.wHour);
    EXPECT_EQ(c.minute, back.wMinute);
    EXPECT_EQ(c.second, back.wSecond);
    EXPECT_EQ(c.ms, back.wMilliseconds);
  }
}

TEST(NtpTimeTest, AFractionJustBelowASecondRoundsIntoTheNextSecond) {
  const SYSTEMTIME st = CNtpTime(uint64_t{59} << 32 | 0xFFFFFFFFu).ToSystemTime();
  EXPECT_EQ(1, st.wMinute);
  EXPECT_EQ(0, st.wSecond);
  EXPECT_EQ(0, st.wMilliseconds);
}

TEST(NtpTimeTest, NetworkOrderIsBigEndian) {
  const uint8_t bytes[8] = {0xE9, 0x55, 0x0A, 0x0B, 0x80, 0x00, 0x00, 0x01};
  const CNtpTime t = CNtpTime::FromNetwork(bytes);
  EXPECT_EQ(0xE9550A0Bu, t.Seconds());
  EXPECT_EQ(0x80000001u, t.Fraction());
  uint8_t out[8] = {};
  t.ToNetwork(out);
  EXPECT_EQ(0, std::memcmp(bytes, out, 8));
}

TEST(NtpTimeTest, SubtractsAndAddsSeconds) {
  const CNtpTime t(uint64_t{3900000000u} << 32 | 0x40000000u);  // .25 s
  for (double s : {-0.5, 0.5, -1.75, 1.75, 3600.125, -86400.0, 0.0}) {
    const CNtpTime moved = CNtpTime::AddSeconds(t, s);
    EXPECT_NEAR(s, CNtpTime::Subtract(moved, t), 1e-9) << s;
    EXPECT_NEAR(-s, CNtpTime::Subtract(t, moved), 1e-9) << s;
  }
  // An offset of -0.5 s moves the clock back by half a second.
  const SYSTEMTIME back =
      CNtpTime::AddSeconds(CNtpTime::FromSystemTime({2010, 3, 0, 5, 9, 27, 51, 200}), -0.5).ToSystemTime();
  EXPECT_EQ(50, back.wSecond);
  EXPECT_EQ(700, back.wMilliseconds);
}

}  // namespace
