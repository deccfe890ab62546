#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "comtrade_set_fixture.h"
#include "recording/comtrade_file.h"
#include "wave_test_support.h"

namespace {

std::string WriteSet(const std::string& base, int dataType) {
  CComtradeFile out;
  if (!out.Create(base.c_str(), dataType, 1, 4096)) return out.ErrorText();
  CAnalogChannelInfo u;
  u.index = 1;
  u.chId = "Ua";
  u.uu = "V";
  u.a = 0.5f;
  u.b = -1.0f;
  out.AnalogChannels().push_back(u);
  for (int d = 1; d <= 17; ++d) {
    CDigitalChannelInfo ch;
    ch.index = d;
    ch.chId = "D" + std::to_string(d);
    out.DigitalChannels().push_back(ch);
  }
  out.SetRateCount(1);
  out.Rates().push_back({6400.0f, 3});
  out.SetTimeMult(1.0f);
  const SYSTEMTIME t = wavetest::Stamp(2024, 3, 5, 7, 8, 9, 45);
  out.SetStartTime(CComtradeTime(t));
  out.SetTriggerTime(CComtradeTime(t));
  if (!out.WriteCfg() || !out.WriteInf(2, 3) || !out.WriteHdrText("header")) return out.ErrorText();
  const int32_t values[3] = {100, 40000, -40000};  // the last two are clamped in BINARY
  for (int i = 0; i < 3; ++i) {
    CComtradeDataRecord r;
    r.number = i + 1;
    r.time = i * 156;
    r.analog = {values[i]};
    r.digital.assign(17, 0);
    r.digital[i] = 1;
    r.digital[16] = 1;
    if (!out.WriteDataRecord(r)) return out.ErrorText();
  }
  return out.CloseWrite() ? std::string() : out.ErrorText();
}

TEST(ComtradeFileWriteTest, WrittenSetsReadBack) {
  ComtradeSetDir dir;
  for (int type : {0, 1}) {
    const std::string base = dir.Path() + "set" + std::to_string(type);
    ASSERT_EQ(WriteSet(base, type), "") << type;
    CComtradeFile in;
    ASSERT_EQ(in.Open(base.c_str()), 1) << in.ErrorText();
    EXPECT_EQ(in.GetTotalSamples(), 3);
    EXPECT_EQ(in.GetStartTime().day, 5);
    EXPECT_NEAR(in.GetStartTime().second, 9.045f, 1e-5);
    EXPECT_EQ(in.GetSamplesPerCycle(0), 128.0f);
    EXPECT_EQ(in.GetSamplesPerCycle(1), -1.0f);
    int channel = 0, event = 0;
    in.GetEventInfo(&channel, &event);
    EXPECT_EQ(channel, 2);
    EXPECT_EQ(event, 3);
    std::vector<float> v(3 * 18);
    ASSERT_EQ(in.ReadSamples(1, v.data(), 3), 1);
    const float expected[3] = {49.0f, type ? 16382.5f : 19999.0f, type ? -16384.5f : -20001.0f};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(v[i * 18], expected[i]) << type << "/" << i;
      for (int d = 0; d < 17; ++d) {
        EXPECT_EQ(v[i * 18 + 1 + d], (d == i || d == 16) ? 1.0f : 0.0f) << type << "/" << i;
      }
    }
    if (type) {
      EXPECT_EQ(std::filesystem::file_size(base + ".DAT"), 3u * (1 + 2 + 4) * 2);  // cut
    }
  }
}

TEST(ComtradeFileWriteTest, RecordBeyondTheDataSizeIsRefused) {
  ComtradeSetDir dir;
  CComtradeFile out;
  EXPECT_EQ(out.Create((dir.Path() + "x").c_str(), 2, 0, 100), 0);
  ASSERT_EQ(out.Create((dir.Path() + "small").c_str(), 1, 0, 20), 1);
  CComtradeDataRecord r;
  r.analog = {1, 2};
  EXPECT_EQ(out.WriteDataRecord(r), 1);  // 12 bytes
  EXPECT_EQ(out.WriteDataRecord(r), 0);
  EXPECT_EQ(out.CloseWrite(), 1);
  EXPECT_EQ(std::filesystem::file_size(dir.Path() + "small.DAT"), 12u);
}

CComtradeTime Time(int year, int month, int day, int hour, int minute, float second) {
  CComtradeTime t;
  t.year = year;
  t.month = month;
  t.day = day;
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  return t;
}

TEST(ComtradeFileWriteTest, TimeValidity) {
  struct Case {
    int year, month, day, hour, minute;
    float second;
    bool valid;
  } cases[] = {{2024, 3, 5, 7, 8, 59.99f, true}, {1900, 3, 5, 7, 8, 0, false},    {2024, 13, 5, 7, 8, 0, false},
               {2024, 3, 0, 7, 8, 0, false},     {2024, 3, 5, 24, 8, 0, false},   {2024, 3, 5, 7, 60, 0, false},
               {2024, 3, 5, 7, 8, 60.0f, false}, {2024, 3, 5, 7, 8, -0.5f, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(Time(c.year, c.month, c.day, c.hour, c.minute, c.second).IsValid(), c.valid)
        << c.year << "-" << c.month << "-" << c.day << " " << c.second;
  }
  EXPECT_EQ(Time(2024, 3, 5, 7, 8, 9.5f).LineText(), "05/03/2024,07:08:9.500000");
}

}  // namespace
