#include <gtest/gtest.h>

#include "core/event_time.h"

namespace {

struct Stamp {
  int year, month, day, hour, minute, second, ms;
};

SYSTEMTIME ToSystemTime(const Stamp& s) {
  SYSTEMTIME t{};
  t.wYear = s.year;
  t.wMonth = s.month;
  t.wDay = s.day;
  t.wHour = s.hour;
  t.wMinute = s.minute;
  t.wSecond = s.second;
  t.wMilliseconds = s.ms;
  return t;
}

// From tests/data/event_time_cases.py (Python's datetime).
const struct {
  Stamp from;
  int64_t ms;
  Stamp to;
} kCases[] = {
    {{2026, 3, 1, 0, 0, 0, 20}, -40, {2026, 2, 28, 23, 59, 59, 980}},
    {{2027, 1, 1, 0, 0, 0, 0}, -10, {2026, 12, 31, 23, 59, 59, 990}},
    {{2024, 3, 1, 0, 0, 0, 5}, -400, {2024, 2, 29, 23, 59, 59, 605}},
    {{2026, 6, 15, 12, 0, 59, 990}, 20, {2026, 6, 15, 12, 1, 0, 10}},
    {{2026, 12, 31, 23, 59, 59, 999}, 1, {2027, 1, 1, 0, 0, 0, 0}},
    {{2024, 2, 28, 23, 59, 59, 500}, 86400500, {2024, 3, 1, 0, 0, 0, 0}},
    {{2026, 7, 10, 8, 30, 0, 0}, -1, {2026, 7, 10, 8, 29, 59, 999}},
};

TEST(EventTimeTest, MillisecondsCarryThroughTheCalendar) {
  for (const auto& c : kCases) {
    SYSTEMTIME t = ToSystemTime(c.from);
    ASSERT_EQ(AddMilliseconds(&t, c.ms), 1);
    const SYSTEMTIME want = ToSystemTime(c.to);
    EXPECT_EQ(
        std::make_tuple(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds),
        std::make_tuple(want.wYear, want.wMonth, want.wDay, want.wHour, want.wMinute, want.wSecond, want.wMilliseconds))
        << c.from.year << "-" << c.from.month << "-" << c.from.day << " " << c.ms;
  }
}

TEST(EventTimeTest, InvalidTimeIsRefused) {
  SYSTEMTIME t = ToSystemTime({2026, 13, 1, 0, 0, 0, 0});
  EXPECT_EQ(AddMilliseconds(&t, -10), 0);
}

}  // namespace
