// CFG text as written: byte for byte against the C37.111-1999 layout.
#include <gtest/gtest.h>

#include "ComtradeTestUtil.h"

namespace {

const char kVoltageEventCfg[] =
    "Substation 1,KX420,1999\r\n"
    "6,6A,0D\r\n"
    "1,Ua,A,,V,0.030517578,0.000000,0.000000,-32767,32767,1.000000,1.000000,P\r\n"
    "2,Ub,B,,V,0.030517578,0.000000,0.000000,-32767,32767,1.000000,1.000000,P\r\n"
    "3,Uc,C,,V,0.030517578,0.000000,0.000000,-32767,32767,1.000000,1.000000,P\r\n"
    "4,Ia,A,,A,0.0015258789,0.000000,0.000000,-32767,32767,1.000000,1.000000,P\r\n"
    "5,Ib,B,,A,0.0015258789,0.000000,0.000000,-32767,32767,1.000000,1.000000,P\r\n"
    "6,Ic,C,,A,0.0015258789,0.000000,0.000000,-32767,32767,1.000000,1.000000,P\r\n"
    "50.000000\r\n"
    "1\r\n"
    "6400.000000,640\r\n"
    "05/03/2010,14:07:09.250000\r\n"
    "05/03/2010,14:07:09.350000\r\n"
    "BINARY\r\n"
    "1.000000\r\n";

// A continuous event, and one whose runs lie apart in time: its rate section declares no fixed
// rate and the last sample, the rest of its text is that of the continuous one.
TEST(CfgText, VoltageEventGoldens) {
  for (const bool apart : {false, true}) {
    SCOPED_TRACE(apart ? "runs apart" : "continuous");
    TempFolder dir;
    ComtradePtr c = MakeComtrade();
    SetVoltageEventHeader(c.get());
    c->SetFileName(dir.Path(), "event");
    AnalogSamples samples(6, 640);
    samples.Attach(c.get());
    if (apart) {
      c->AppendSamplesAt(6400.0f, 512, 0.0, 1);
      c->AppendSamplesAt(6400.0f, 128, 5e6, 0);
    } else {
      c->AppendSamples(6400.0f, 640, 1);
    }
    ASSERT_EQ(c->Save(), 1);
    std::string expected = kVoltageEventCfg;
    const std::string fixedRate = "\r\n1\r\n6400.000000,640\r\n";
    if (apart) expected.replace(expected.find(fixedRate), fixedRate.size(), "\r\n0\r\n0.000000,640\r\n");
    EXPECT_EQ(ReadBytes(dir.Path() + "event.CFG"), expected);
    EXPECT_EQ(ReadBytes(dir.Path() + "event.DAT").size(), 640u * 20);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "event.INF"));  // empty INF text: no file
  }
}

TEST(CfgText, DigitalChannelsAndSecondaryValuesGolden) {
  TempFolder dir;
  ComtradePtr c = MakeComtrade();
  c->SetStationName("Bay 7");
  c->SetRecDevId("REC-2");
  c->SetRevisionYear(1999);
  c->SetLineFrequency(60.0f);
  c->SetTimeMultiplier(0.5f);
  c->SetChannelCount(2, 3);
  ComtradeAnalogChannel va = MakeAnalog(1, "VA", "A", "kV", 0.125f);
  va.component = "Line 1";
  va.b = -2.5f;
  va.skew = 12.75f;
  va.primary = 110000.0f;
  va.secondary = 100.0f;
  va.psFlag = 1;
  ComtradeAnalogChannel in = MakeAnalog(2, "IN", "N", "A", 0.001f);
  in.psFlag = 7;
  ASSERT_EQ(c->SetAnalogChannel(0, &va), 1);
  ASSERT_EQ(c->SetAnalogChannel(1, &in), 1);
  const char* names[] = {"Trip", "Close", "Alarm"};
  for (int i = 0; i < 3; ++i) {
    ComtradeDigitalChannel d;
    d.index = i + 3;
    d.channelId = names[i];
    d.component = "CB1";
    d.normalState = i == 1 ? 1 : 0;
    ASSERT_EQ(c->SetDigitalChannel(i, &d), 1);
  }
  const SYSTEMTIME start = MakeTime(2026, 12, 31, 23, 59, 59, 999);
  c->SetStartTime(&start);
  c->SetFileName(dir.Path(), "rec");
  c->AppendSamples(1200.0f, 0, 1);
  ASSERT_EQ(c->Save(), 1);
  EXPECT_EQ(ReadBytes(dir.Path() + "rec.CFG"),
            "Bay 7,REC-2,1999\r\n"
            "5,2A,3D\r\n"
            "1,VA,A,Line 1,kV,0.125000,-2.500000,12.750000,-32767,32767,110000.000000,100.000000,S\r\n"
            "2,IN,N,,A,0.001000,0.000000,0.000000,-32767,32767,1.000000,1.000000,S\r\n"
            "3,Trip,,CB1,0\r\n"
            "4,Close,,CB1,1\r\n"
            "5,Alarm,,CB1,0\r\n"
            "60.000000\r\n"
            "1\r\n"
            "1200.000000,0\r\n"
            "31/12/2026,23:59:59.999000\r\n"
            "00/00/0000,00:00:00.000000\r\n"
            "BINARY\r\n"
            "0.500000\r\n");
}

TEST(CfgText, DefaultsAfterInitAndAsciiFileType) {
  TempFolder dir;
  ComtradePtr c = MakeComtrade();
  c->SetChannelCount(0, 0);
  c->SetFileType(1);
  c->SetFileName(dir.Path(), "x");
  c->AppendSamples(10.0f, 3, 1);
  ASSERT_EQ(c->Save(), 1);
  EXPECT_EQ(ReadBytes(dir.Path() + "x.CFG"),
            ",,1999\r\n0,0A,0D\r\n50.000000\r\n1\r\n10.000000,3\r\n"
            "00/00/0000,00:00:00.000000\r\n00/00/0000,00:00:00.000000\r\nASCII\r\n1.000000\r\n");
  EXPECT_EQ(ReadBytes(dir.Path() + "x.DAT"), "");  // no ASCII sample data is written
}

// Separators inside text fields would shift every later field: they are replaced.
TEST(CfgText, SeparatorsInTextFieldsAreReplaced) {
  TempFolder dir;
  ComtradePtr c = MakeComtrade();
  c->SetStationName("North, Bay 2");
  c->SetRecDevId("A\r\nB");
  c->SetChannelCount(1, 0);
  ComtradeAnalogChannel ch = MakeAnalog(1, "U,a", ",", "k,V", 1.0f);
  ch.component = "x,y";
  ASSERT_EQ(c->SetAnalogChannel(0, &ch), 1);
  c->SetFileName(dir.Path(), "s");
  int16_t sample = 0;
  ComtradeChannelData d{&sample, 0};
  c->SetAnalogData(0, &d);
  c->AppendSamples(50.0f, 1, 1);
  ASSERT_EQ(c->Save(), 1);
  const std::string cfg = ReadBytes(dir.Path() + "s.CFG");
  EXPECT_EQ(cfg.substr(0, cfg.find("50.000000")),
            "North; Bay 2,A  B,1999\r\n1,1A,0D\r\n"
            "1,U;a,;,x;y,k;V,1.000000,0.000000,0.000000,-32767,32767,1.000000,1.000000,P\r\n");
  ASSERT_EQ(c->Load(), 1);
  ComtradeAnalogChannel back;
  ASSERT_EQ(c->GetAnalogChannel(0, &back), 1);
  EXPECT_EQ(back.channelId, "U;a");
  EXPECT_EQ(back.unit, "k;V");
  EXPECT_STREQ(c->GetStationName(), "North; Bay 2");
}

// Chinese texts are written in GBK and read back unchanged; characters GBK lacks become '?'.
TEST(CfgText, ChineseTextsInGbk) {
  TempFolder dir;
  ComtradePtr c = MakeComtrade();
  c->SetStationName("变电站");
  c->SetRecDevId("录波\xF0\x9F\x98\x80");  // U+1F600 has no GBK form
  c->SetChannelCount(1, 0);
  ComtradeAnalogChannel ch = MakeAnalog(1, "电压", "A", "伏", 1.0f);
  ASSERT_EQ(c->SetAnalogChannel(0, &ch), 1);
  c->SetFileName(dir.Path(), "cn");  // clears the INF text
  c->SetInfText("[Event]\r\n类型=暂降\r\n");
  c->AppendSamples(50.0f, 0, 1);
  ASSERT_EQ(c->Save(), 1);
  const std::string cfg = ReadBytes(dir.Path() + "cn.CFG");
  EXPECT_EQ(cfg.substr(0, cfg.find("\r\n")), "\xB1\xE4\xB5\xE7\xD5\xBE,\xC2\xBC\xB2\xA8?,1999");
  EXPECT_EQ(ReadBytes(dir.Path() + "cn.INF"), "[Event]\r\n\xC0\xE0\xD0\xCD=\xD4\xDD\xBD\xB5\r\n");

  ComtradePtr r = MakeComtrade();
  r->SetFileName(dir.Path(), "cn");
  ASSERT_EQ(r->Load(), 1);
  EXPECT_STREQ(r->GetStationName(), "变电站");
  EXPECT_STREQ(r->GetRecDevId(), "录波?");
  ComtradeAnalogChannel back;
  ASSERT_EQ(r->GetAnalogChannel(0, &back), 1);
  EXPECT_EQ(back.channelId, "电压");
  EXPECT_EQ(back.unit, "伏");
  EXPECT_EQ(r->GetInfText(), "[Event]\r\n类型=暂降\r\n");
}

// Texts longer than their fields are cut to the field width, never inside a character.
TEST(CfgText, LongTextsAreCutToTheFieldWidth) {
  ComtradePtr c = MakeComtrade();
  c->SetStationName(std::string(70, 'S'));
  EXPECT_EQ(std::string(c->GetStationName()), std::string(63, 'S'));
  std::string chinese;
  for (int i = 0; i < 40; ++i) chinese += "站";
  c->SetRecDevId(chinese);
  EXPECT_EQ(std::string(c->GetRecDevId()), chinese);
  c->SetChannelCount(1, 0);
  ComtradeAnalogChannel ch =
      MakeAnalog(1, "Ua", "AB", "单位单位单位单位单位单位单位单位单位单位单位单位单位单位单位单位X", 1.0f);
  ASSERT_EQ(c->SetAnalogChannel(0, &ch), 1);
  ASSERT_EQ(c->GetAnalogChannel(0, &ch), 1);
  EXPECT_EQ(ch.phase, "A");
  EXPECT_EQ(ch.unit, "单位单位单位单位单位单位单位单位单位单位单位单位单位单位单位单");  // 31 characters
}

}  // namespace
