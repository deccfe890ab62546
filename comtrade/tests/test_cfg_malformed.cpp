// Reading CFG and DAT files that were not written by this library: malformed lines are refused
// with a clear error, accepted variants read correctly, and nothing crashes.
#include <ce/debug.h>
#include <gtest/gtest.h>

#include "ComtradeTestUtil.h"

namespace {

const std::string kValidCfg =
    "Station,Dev,1999\r\n"
    "3,2A,1D\r\n"
    "1,Ua,A,,V,0.030518,0.000000,0.000000,-32767,32767,1.000000,1.000000,P\r\n"
    "2,Ia,A,,A,0.001526,0.000000,0.000000,-32767,32767,1.000000,1.000000,P\r\n"
    "3,Trip,,CB,0\r\n"
    "50.000000\r\n"
    "1\r\n"
    "6400.000000,640\r\n"
    "05/03/2010,14:07:09.250000\r\n"
    "05/03/2010,14:07:09.350000\r\n"
    "BINARY\r\n"
    "1.000000\r\n";

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

class CfgReading : public ::testing::Test {
 protected:
  void SetUp() override {
    m_PreviousSink = ce::SetDebugSink([this](std::string_view line) { m_Log += line; });
    m_Object = MakeComtrade();
    m_Object->SetFileName(m_Dir.Path(), "in");
  }
  void TearDown() override { ce::SetDebugSink(m_PreviousSink); }

  int LoadText(const std::string& text) {
    WriteBytes(m_Dir.Path() + "in.CFG", text);
    m_Log.clear();
    return m_Object->Load();
  }

  TempFolder m_Dir;
  ComtradePtr m_Object;
  std::string m_Log;
  ce::DebugSink m_PreviousSink;
};

struct MalformedCase {
  const char* name;
  std::string text;
  const char* error;  // expected in the logged reason
};

TEST_F(CfgReading, MalformedLinesAreRefused) {
  const MalformedCase cases[] = {
      {"empty file", "", "line 1: station line missing"},
      {"station line short", Replace(kValidCfg, "Station,Dev,1999", "Station,1999"),
       "line 1: station line needs 3 fields, found 2"},
      {"revision year", Replace(kValidCfg, ",1999", ",19x9"), "line 1: revision year is not an integer"},
      {"analog count suffix", Replace(kValidCfg, "3,2A,1D", "3,2,1D"), "line 2: analog count"},
      {"digital count suffix", Replace(kValidCfg, "3,2A,1D", "3,2A,1X"), "line 2: digital count"},
      {"total differs", Replace(kValidCfg, "3,2A,1D", "4,2A,1D"), "line 2: channel total differs"},
      {"absurd channel count", Replace(kValidCfg, "3,2A,1D", "2000000001,2000000000A,1D"), "line 2: analog count"},
      {"negative channel count", Replace(kValidCfg, "3,2A,1D", "2,-1A,3D"), "line 2: analog count"},
      {"more channels than lines", Replace(kValidCfg, "3,2A,1D", "4,3A,1D"),
       "line 5: analog channel needs 13 fields, found 5"},
      {"analog field missing", Replace(kValidCfg, "1.000000,1.000000,P\r\n2", "1.000000,1.000000\r\n2"),
       "line 3: analog channel needs 13 fields, found 12"},
      {"analog extra field", Replace(kValidCfg, ",P\r\n3", ",P,X\r\n3"),
       "line 4: analog channel needs 13 fields, found 14"},
      {"multiplier not a number", Replace(kValidCfg, "0.030518", "abc"), "line 3: multiplier a is not a number"},
      {"multiplier beyond f32", Replace(kValidCfg, "0.030518", "1e39"), "line 3: multiplier a is not a number"},
      {"multiplier trailing text", Replace(kValidCfg, "0.030518", "0.03x"), "line 3: multiplier a is not a number"},
      {"min not an integer",
       Replace(kValidCfg, "-32767,32767,1.000000,1.000000,P\r\n2", "-3.5,32767,1.000000,1.000000,P\r\n2"),
       "line 3: min is not an integer"},
      {"index beyond i32", Replace(kValidCfg, "\r\n2,Ia", "\r\n99999999999,Ia"),
       "line 4: channel index is not an integer"},
      {"digital field missing", Replace(kValidCfg, "3,Trip,,CB,0", "3,Trip,CB,0"),
       "line 5: digital channel needs 5 fields, found 4"},
      {"line frequency", Replace(kValidCfg, "50.000000", "fifty"), "line 6: line frequency is not a number"},
      {"line frequency two fields", Replace(kValidCfg, "50.000000", "50,60"),
       "line 6: line frequency needs 1 field, found 2"},
      {"negative rate count", Replace(kValidCfg, "\r\n1\r\n6400", "\r\n-1\r\n6400"),
       "line 7: negative sample-rate count"},
      {"absurd rate count", Replace(kValidCfg, "\r\n1\r\n6400", "\r\n2000000000\r\n6400"),
       "line 9: sample rate is not a number"},
      {"rate line one field", Replace(kValidCfg, "6400.000000,640", "6400.000000"),
       "line 8: sample-rate line needs 2 fields, found 1"},
      {"negative rate", Replace(kValidCfg, "6400.000000,640", "-6400,640"), "line 8: negative sample rate"},
      {"no fixed rate with a rate", Replace(kValidCfg, "\r\n1\r\n6400", "\r\n0\r\n6400"),
       "line 8: sample rate of a file without a fixed rate is not 0"},
      {"end samples decrease", Replace(kValidCfg, "\r\n1\r\n6400.000000,640", "\r\n2\r\n6400,640\r\n3200,100"),
       "line 9: end sample below"},
      {"time without comma", Replace(kValidCfg, "05/03/2010,14:07:09.250000", "05/03/2010 14:07:09.250000"),
       "line 9: time stamp line needs 2 fields, found 1"},
      {"time month 13", Replace(kValidCfg, "05/03/2010,14:07:09.250000", "05/13/2010,14:07:09.250000"),
       "line 9: time stamp out of range"},
      {"time no seconds", Replace(kValidCfg, "05/03/2010,14:07:09.350000", "05/03/2010,14:07"),
       "line 10: time stamp is not"},
      {"time signed field", Replace(kValidCfg, "05/03/2010,14:07:09.350000", "05/-3/2010,14:07:09.350000"),
       "line 10: time stamp is not"},
      {"time ten-digit fraction", Replace(kValidCfg, "09.350000", "09.3500000000"), "line 10: time stamp is not"},
      {"file ends before file type", kValidCfg.substr(0, kValidCfg.find("BINARY")), "line 11: file type missing"},
      {"time multiplier missing", kValidCfg.substr(0, kValidCfg.rfind("1.000000")), "line 12: time multiplier missing"},
      {"time multiplier text", Replace(kValidCfg, "BINARY\r\n1.000000", "BINARY\r\none"),
       "line 12: time multiplier is not a number"},
      {"NUL ends the text", Replace(kValidCfg, "50.000000", std::string("50\0", 3)),
       "line 7: sample-rate count missing"},
      {"not GBK", Replace(kValidCfg, "Station", "Sta\xFF\xFFtion"), "not in the GBK code page"},
  };
  for (const MalformedCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LoadText(c.text), 0);
    EXPECT_NE(m_Log.find(c.error), std::string::npos) << m_Log;
    int32_t na = -1, nd = -1;
    m_Object->GetChannelCount(&na, &nd);
    EXPECT_EQ(na, 0);
    EXPECT_EQ(nd, 0);
    EXPECT_EQ(m_Object->GetSampleRateCount(), 0);
  }
}

TEST_F(CfgReading, AcceptedVariants) {
  // LF line ends, spaces around numbers, "+" signs, a short fraction, lower-case words, a letter
  // other than P, a three-field station line with an empty device id, text after the last line.
  std::string text = kValidCfg;
  for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
  text = Replace(text, "Dev", "");
  text = Replace(text, "3,2A,1D", " 3 , 2a , 1d ");
  text = Replace(text, "0.001526,0.000000", "+1.5e-3, -2");
  text = Replace(text, "1.000000,P\n3", "1.000000,x\n3");
  text = Replace(text, "14:07:09.250000", "14:07:09.25");
  text = Replace(text, "BINARY", "ascii");
  text += "extra line\n";
  ASSERT_EQ(LoadText(text), 1) << m_Log;
  EXPECT_STREQ(m_Object->GetRecDevId(), "");
  ComtradeAnalogChannel a;
  ASSERT_EQ(m_Object->GetAnalogChannel(1, &a), 1);
  EXPECT_FLOAT_EQ(a.a, 1.5e-3f);
  EXPECT_EQ(a.b, -2.0f);
  EXPECT_EQ(a.psFlag, 1);
  EXPECT_EQ(m_Object->GetStartTime()->wMilliseconds, 250);
  EXPECT_EQ(m_Object->GetFileType(), 1);

  ASSERT_EQ(LoadText(Replace(kValidCfg, "BINARY", "binary")), 1);
  EXPECT_EQ(m_Object->GetFileType(), 0);
  ASSERT_EQ(LoadText(Replace(kValidCfg, "BINARY", "COMPRESSED")), 1);
  EXPECT_EQ(m_Object->GetFileType(), 0);
  ASSERT_EQ(LoadText(Replace(kValidCfg, "\r\n1\r\n6400.000000,640", "\r\n0")), 1);
  EXPECT_EQ(m_Object->GetSampleRateCount(), 0);
  ASSERT_EQ(LoadText(Replace(kValidCfg, "\r\n1\r\n6400.000000,640", "\r\n0\r\n0,640")), 1);
  ComtradeSampleRate rate;
  ASSERT_EQ(m_Object->GetSampleRate(0, &rate), 1);
  EXPECT_EQ(rate.rate, 0.0f);
  EXPECT_EQ(rate.endSample, 640);
  EXPECT_EQ(m_Object->GetStartTime()->wMilliseconds, 250);
  // Over-long texts are cut to their field; the rest of the line keeps its structure.
  ASSERT_EQ(LoadText(Replace(kValidCfg, "1,Ua,A,,V",
                             "1," + std::string(80, 'U') + ",AB,,VVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVVV")),
            1);
  ASSERT_EQ(m_Object->GetAnalogChannel(0, &a), 1);
  EXPECT_EQ(a.channelId, std::string(63, 'U'));
  EXPECT_EQ(a.phase, "A");
  EXPECT_EQ(a.unit.size(), 31u);
  EXPECT_FLOAT_EQ(a.a, 0.030518f);
}

TEST_F(CfgReading, MissingCfgFileIsAnError) {
  EXPECT_EQ(m_Object->Load(), 0);
  EXPECT_NE(m_Log.find("cannot read"), std::string::npos);
}

// A DAT file cut inside a record yields its whole records; cut anywhere, nothing is read past it.
TEST_F(CfgReading, TruncatedDatYieldsWholeRecords) {
  ASSERT_EQ(LoadText(kValidCfg), 1);
  // Record: 8 + 2 analog x 2 + 1 status word x 2 = 14 bytes.
  std::string dat;
  for (int n = 1; n <= 3; ++n) {
    const int16_t v[2] = {static_cast<int16_t>(n * 10), static_cast<int16_t>(-n)};
    const uint32_t head[2] = {static_cast<uint32_t>(n), 0};
    dat.append(reinterpret_cast<const char*>(head), 8);
    dat.append(reinterpret_cast<const char*>(v), 4);
    dat += static_cast<char>(n == 2);
    dat += '\0';
  }
  ASSERT_EQ(dat.size(), 42u);
  for (size_t cut = 0; cut <= dat.size(); ++cut) {
    SCOPED_TRACE(cut);
    WriteBytes(m_Dir.Path() + "in.DAT", dat.substr(0, cut));
    std::vector<int16_t> ua(3, 99), ia(3, 99);
    std::vector<uint8_t> trip(3, 99);
    ComtradeChannelData a0{ua.data(), 2}, a1{ia.data(), 2}, d0{trip.data(), 1};
    m_Object->SetAnalogData(0, &a0);
    m_Object->SetAnalogData(1, &a1);
    m_Object->SetDigitalData(0, &d0);
    const int32_t whole = static_cast<int32_t>(cut / 14);
    EXPECT_EQ(m_Object->ReadSamples(0, 3), whole);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(ua[k], k < whole ? (k + 1) * 10 : 99);
      EXPECT_EQ(ia[k], k < whole ? -(k + 1) : 99);
      EXPECT_EQ(trip[k], k < whole ? (k == 1) : 99);
    }
  }
  std::filesystem::remove(m_Dir.Path() + "in.DAT");
  EXPECT_EQ(m_Object->ReadSamples(0, 3), 0);
}

// Reading needs somewhere to put the samples.
TEST_F(CfgReading, ReadingWithoutDataReferencesIsRefused) {
  ASSERT_EQ(LoadText(kValidCfg), 1);
  WriteBytes(m_Dir.Path() + "in.DAT", std::string(14, '\0'));
  EXPECT_EQ(m_Object->ReadSamples(0, 1), 0);
  EXPECT_NE(m_Log.find("no data reference"), std::string::npos);
}

}  // namespace
