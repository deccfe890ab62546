#include "foundation/system_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ce/debug.h"
#include "foundation/unit_scale.h"
#include "scoped_clock.h"

namespace {

TEST(UnitScale, KiloFlagsIncludeTheLimit) {
  CUnitScale s;
  EXPECT_EQ(s.GetVoltDivisor(), 1.0f);
  EXPECT_EQ(s.UpdateVolt(100.0f, 100.0f), 1);
  EXPECT_EQ(s.GetVoltDivisor(), 1000.0f);
  EXPECT_EQ(s.UpdateVolt(57.7f, 173.0f), 0);  // 9982.1
  EXPECT_EQ(s.GetVoltDivisor(), 1.0f);
  EXPECT_EQ(s.UpdateCur(5.0f, 1000.0f), 1);
  EXPECT_EQ(s.IsKiloAmp(), 1);
  EXPECT_EQ(s.GetCurDivisor(), 1000.0f);
  EXPECT_EQ(s.UpdateCur(4.999f, 1000.0f), 0);
}

TEST(SystemHelpers, TraceErrorLineFormat) {
  ScopedSimulatedClock clock(SYSTEMTIME{2010, 3, 5, 5, 14, 7, 9, 0}, "UTC0");
  std::vector<std::string> lines;
  ce::SetDebugSink([&](std::string_view s) { lines.emplace_back(s); });
  TraceError("读取网卡1信息失败!");
  ce::SetDebugSink(nullptr);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "Error occurs time:[2010-03-05 14:07:09] Info:读取网卡1信息失败!\n");
}

TEST(SystemHelpers, BoundedConversionsNeverTruncate) {
  char16_t w[4] = {u'#', u'#', u'#', u'#'};
  EXPECT_EQ(AnsiToWide("abcd", w, 4), 0);  // no room for the NUL
  EXPECT_EQ(w[0], u'#');
  EXPECT_EQ(AnsiToWide("\xB5\xE7\xD1\xB9"
                       "a",
                       w, 4),
            1);
  EXPECT_EQ(std::u16string(w), u"电压a");
  EXPECT_EQ(AnsiToWide("\xB5", w, 4), 0);  // cut character

  char b[5] = "####";
  EXPECT_EQ(WideToMultiByte(kCodePageAnsi, std::u16string_view(u"电压a"), b, 5), 0);
  EXPECT_EQ(b[0], '#');
  char big[16];
  EXPECT_EQ(WideToMultiByte(kCodePageAnsi, std::u16string_view(u"电压a"), big, 6), 1);
  EXPECT_EQ(std::string(big),
            "\xB5\xE7\xD1\xB9"
            "a");
  EXPECT_EQ(WideToMultiByte(kCodePageUtf8, std::string_view("电"), big, 4), 1);
  EXPECT_EQ(std::string(big), "电");
  EXPECT_EQ(WideToMultiByte(kCodePageUtf8, std::string_view("电"), big, 3), 0);
  EXPECT_EQ(WideToMultiByte(1252, std::string_view("a"), big, 4), 0);
}

TEST(SystemHelpers, LocalTimeToUtcInPlace) {
  ScopedTimeZone zone("CST-8");
  SYSTEMTIME t{2024, 1, 1, 1, 3, 30, 0, 250};
  EXPECT_EQ(LocalTimeToUtc(&t, t), &t);
  EXPECT_EQ(t.wYear, 2023);
  EXPECT_EQ(t.wMonth, 12);
  EXPECT_EQ(t.wDay, 31);
  EXPECT_EQ(t.wHour, 19);
  EXPECT_EQ(t.wMilliseconds, 250);
  SYSTEMTIME bad{2024, 13, 0, 1, 0, 0, 0, 0};
  SYSTEMTIME out{1, 1, 1, 1, 1, 1, 1, 1};
  LocalTimeToUtc(&out, bad);
  EXPECT_EQ(out.wYear, 1);  // unchanged
}

TEST(SystemHelpers, FileTimeLessComparesHighSignedLowUnsigned) {
  struct Case {
    uint64_t a;
    uint32_t bLow, bHigh;
    int32_t less;
  } cases[] = {
      {0x0000000100000005ull, 5, 1, 0},           {0x0000000100000005ull, 6, 1, 1},
      {0x00000001FFFFFFFFull, 1, 1, 0},                                              // low words unsigned
      {0x0000000000000001ull, 0xFFFFFFFFu, 0, 1}, {0xFFFFFFFF00000000ull, 0, 0, 1},  // high -1 is below 0
      {0x0000000000000000ull, 0, 0xFFFFFFFFu, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(FileTimeLess(c.a, c.bLow, c.bHigh), c.less) << std::hex << c.a;
}

TEST(SystemHelpers, CopyFileTimeAndSquareSumRoot) {
  uint64_t src = 0x0123456789ABCDEFull, dst = 0;
  EXPECT_EQ(CopyFileTime(&src, &dst), &dst);
  EXPECT_EQ(dst, src);

  const float x[] = {100.0f, 3.0f, 4.0f};
  double r = -1;
  SquareSumRoot(x, 3, &r);
  EXPECT_EQ(r, 5.0);
  SquareSumRoot(x, 1, &r);
  EXPECT_EQ(r, 0.0);
  SquareSumRoot(x, 0, &r);
  EXPECT_EQ(r, 0.0);
  // Summed in single precision: 1e8 + 1 is lost in the float sum.
  const float y[] = {0.0f, 10000.0f, 1.0f};
  SquareSumRoot(y, 3, &r);
  EXPECT_EQ(r, 10000.0);
}

}  // namespace
