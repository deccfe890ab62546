#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <comtrade.h>

#include "c37111_reader_run.h"
#include "comtrade_set_fixture.h"
#include "recording/comtrade_file.h"
#include "recording/comtrade_wave_writer.h"
#include "temp_device_dir.h"
#include "wave_test_support.h"

namespace {

const std::string kOneRate = "1\r\n6400,10\r\n";

TEST(ComtradeFileTest, ReadsBackARecorderSetChannelAfterChannel) {
  TempDeviceDir device;
  ASSERT_FALSE(device.StorageCard().empty());
  wavetest::WriteNamesIni("IED1", "LD0");
  CComtradeChannelScale info;
  info.voltageScale = 2.0f;
  info.currentScale = 0.5f;
  CComtradeWaveWriter writer;
  ASSERT_EQ(writer.LoadNames(), 1);
  writer.SetComtradeInfo(info);
  WaveSampleBlock block{};
  for (int k = 0; k < kWaveChannels; ++k) {
    for (int n = 0; n < kWaveBlockSamples; ++n) {
      block.samples[k * kWaveBlockSamples + n] = static_cast<int16_t>(k * 1000 - n);
    }
  }
  block.time = wavetest::Stamp(2024, 3, 5, 7, 8, 9, 45);
  writer.WriteBlock(block, 3);
  ASSERT_EQ(writer.Close(), 1);

  CComtradeFile file;
  ASSERT_EQ(file.Open(writer.BasePath().c_str()), 1) << file.ErrorText();
  EXPECT_EQ(file.GetAnalogCount(), 8);
  EXPECT_EQ(file.GetDigitalCount(), 0);
  ASSERT_EQ(file.GetRates().size(), 1u);
  EXPECT_EQ(file.GetRates()[0].samp, 6400.0f);
  EXPECT_EQ(file.GetTotalSamples(), kWaveBlockSamples);
  EXPECT_EQ(file.GetStartTime().hour, 7);
  EXPECT_NEAR(file.GetStartTime().second, 9.045f, 1e-4);
  std::vector<float> out(16);
  ASSERT_EQ(file.ReadSamples(1, out.data(), 2), 1);
  const float a[8] = {2, 2, 2, 1, 0.5f, 0.5f, 0.5f, 1};  // neutral scales stay 1
  for (int n = 0; n < 2; ++n) {
    for (int k = 0; k < 8; ++k) {
      EXPECT_NEAR(out[n * 8 + k], a[k] * (k * 1000 - n), 1e-3) << n << "/" << k;
    }
  }
  int channel = 0, type = 0;
  file.GetEventInfo(&channel, &type);
  EXPECT_EQ(channel, -1);
  EXPECT_EQ(type, -1);
}

TEST(ComtradeFileTest, ReadsPastTheLastSampleFail) {
  ComtradeSetDir dir;
  CComtradeFile bin;
  ASSERT_EQ(
      bin.Open(
          dir.Write("bin", ComtradeSetDir::EventCfg(kOneRate, "BINARY"), ComtradeSetDir::BinaryDat(10, 6)).c_str()),
      1);
  std::vector<float> out(60, -7.0f);
  EXPECT_EQ(bin.ReadSamples(10, out.data(), 10), 0);
  EXPECT_FALSE(bin.ErrorText().empty());
  ASSERT_EQ(bin.ReadSamples(10, out.data(), 1), 1);
  EXPECT_EQ(out[0], 0.5f * 100 + 1);
  EXPECT_EQ(out[5], 0.5f * 105 + 1);
  EXPECT_EQ(bin.ReadSamples(0, out.data(), 1), 0);
  EXPECT_EQ(bin.ReadSamples(11, out.data(), 1), 0);
  EXPECT_EQ(bin.ReadSamples(5, out.data(), 0), 1);
  EXPECT_EQ(bin.Open(dir.Path().c_str()), 0);  // one set per object
  EXPECT_EQ(bin.GetAnalogCount(), 6);

  std::string ascii;
  for (int i = 1; i <= 10; ++i) ascii += std::to_string(i) + ",0,1,2,3,4,5," + std::to_string(i) + "\r\n";
  CComtradeFile text;
  ASSERT_EQ(text.Open(dir.Write("asc", ComtradeSetDir::EventCfg(kOneRate, "ASCII"), ascii).c_str()), 1);
  EXPECT_EQ(text.ReadSamples(10, out.data(), 10), 0);
  ASSERT_EQ(text.ReadSamples(9, out.data(), 2), 1);
  EXPECT_EQ(out[5], 0.5f * 9 + 1);
  EXPECT_EQ(out[11], 0.5f * 10 + 1);
}

TEST(ComtradeFileTest, RawAccessAtTheReadPosition) {
  ComtradeSetDir dir;
  CComtradeFile bin;
  ASSERT_EQ(
      bin.Open(
          dir.Write("bin", ComtradeSetDir::EventCfg(kOneRate, "BINARY"), ComtradeSetDir::BinaryDat(10, 6)).c_str()),
      1);
  std::vector<float> out(6);
  ASSERT_EQ(bin.ReadSamples(9, out.data(), 1), 1);
  EXPECT_FALSE(bin.IsDataEnd());
  unsigned char record[20];
  ASSERT_EQ(bin.CopyAtCursor(record, sizeof record), 1);
  EXPECT_EQ(record[0], 10);  // sample number of the next record
  EXPECT_TRUE(bin.IsDataEnd());
  EXPECT_EQ(bin.CopyAtCursor(record, 1), 0);

  CComtradeFile text;
  ASSERT_EQ(text.Open(dir.Write("asc", ComtradeSetDir::EventCfg(kOneRate, "ASCII"), "1,0,1,2,3,4,5,6\r\n").c_str()), 1);
  ASSERT_EQ(text.ReadSamples(1, out.data(), 1), 1);
  char line[18];
  EXPECT_EQ(text.CopyDataLine(line, 17), 0);
  ASSERT_EQ(text.CopyDataLine(line, 18), 1);
  EXPECT_STREQ(line, "1,0,1,2,3,4,5,6\r\n");

  char16_t wide[4];
  EXPECT_EQ(MultiByteToWideText("abcd", wide, 4), 0);
  ASSERT_EQ(MultiByteToWideText("\xd5\xbe", wide, 4), 1);  // GBK
  EXPECT_EQ(wide[0], u'站');
}

TEST(ComtradeFileTest, BinaryRecordCutShortIsNotReadPastTheFile) {
  ComtradeSetDir dir;
  std::string dat = ComtradeSetDir::BinaryDat(10, 6);
  dat.resize(dat.size() - 3);
  CComtradeFile file;
  ASSERT_EQ(file.Open(dir.Write("cut", ComtradeSetDir::EventCfg(kOneRate, "binary"), dat).c_str()), 1);
  std::vector<float> out(60, -7.0f);
  EXPECT_EQ(file.ReadSamples(9, out.data(), 2), 0);
  ASSERT_EQ(file.ReadSamples(9, out.data(), 1), 1);
  EXPECT_EQ(out[0], 0.5f * 90 + 1);
}

TEST(ComtradeFileTest, MalformedAsciiLinesFailTheRead) {
  const char* lines[] = {
      "1,0,1,2,3,4,5\r\n",                                                               // an analog value missing
      "1,0,1,2,x,4,5,6\r\n",                                                             // not a number
      "1,0,1,2,3,4,5,99999999999\r\n",                                                   // out of range
      "1,0,1,2,3,4,5,123456789012345678901234567890123456789012345678901234567890\r\n",  // too long
  };
  ComtradeSetDir dir;
  std::vector<float> out(6);
  for (const char* line : lines) {
    CComtradeFile file;
    ASSERT_EQ(file.Open(dir.Write("bad", ComtradeSetDir::EventCfg(kOneRate, "ASCII"), line).c_str()), 1);
    EXPECT_EQ(file.ReadSamples(1, out.data(), 1), 0) << line;
    EXPECT_FALSE(file.ErrorText().empty()) << line;
  }
}

TEST(ComtradeFileTest, TwentyDigitalChannelsComeFromTwoStatusWords) {
  std::string cfg = "S,D,1999\r\n20,0A,20D\r\n";
  for (int d = 1; d <= 20; ++d) cfg += std::to_string(d) + ",D" + std::to_string(d) + ",,,0\r\n";
  cfg += "50\r\n1\r\n1000,2\r\n01/01/2024,00:00:00.0\r\n01/01/2024,00:00:00.0\r\nBINARY\r\n1\r\n";
  ComtradeSetDir dir;
  CComtradeFile file;
  ASSERT_EQ(file.Open(dir.Write("dig", cfg, ComtradeSetDir::BinaryDat(2, 0, {0x8001, 0xFFF9})).c_str()), 1)
      << file.ErrorText();
  std::vector<float> out(40, -1.0f);
  ASSERT_EQ(file.ReadSamples(1, out.data(), 2), 1);
  for (int n = 0; n < 2; ++n) {
    for (int d = 0; d < 20; ++d) {
      const bool set = d == 0 || d == 15 || d == 16 || d == 19;
      EXPECT_EQ(out[n * 20 + d], set ? 1.0f : 0.0f) << d;
    }
  }
}

// The "rec" lines of the independent reference reader: the values of each record.
std::vector<std::vector<std::string>> PeerRecords(const std::string& base) {
  std::vector<std::vector<std::string>> records;
  const std::string command = std::string("/usr/bin/python3 ") + COMTRADE_PEER_READER + " '" + base + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return records;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::istringstream in(line);
    std::vector<std::string> fields;
    for (std::string f; std::getline(in, f, '\t');) fields.push_back(f);
    if (!fields.empty() && fields[0] == "rec") records.push_back(fields);
  }
  pclose(pipe);
  return records;
}

TEST(ComtradeFileTest, AgreesWithTheReferenceReader) {
  std::string cfg =
      "S,D,1999\r\n22,2A,20D\r\n1,U,A,,V,0.25,-3,0,-32768,32767,1,1,S\r\n"
      "2,I,B,,A,-1.5,0.125,0,-32768,32767,1,1,P\r\n";
  for (int d = 1; d <= 20; ++d) cfg += std::to_string(d) + ",D" + std::to_string(d) + ",,,0\r\n";
  cfg += "50\r\n1\r\n6400,4000\r\n01/01/2024,00:00:00.0\r\n01/01/2024,00:00:00.0\r\nBINARY\r\n1\r\n";
  ComtradeSetDir dir;
  const std::string base = dir.Write("peer", cfg, ComtradeSetDir::BinaryDat(4000, 2, {0xA5C3, 0x000B}));
  CComtradeFile file;
  ASSERT_EQ(file.Open(base.c_str()), 1) << file.ErrorText();
  const auto peer = PeerRecords(base);
  ASSERT_EQ(peer.size(), 4000u);
  std::vector<float> out(4000 * 22);
  ASSERT_EQ(file.ReadSamples(1, out.data(), 4000), 1);
  for (size_t i = 0; i < peer.size(); ++i) {
    ASSERT_EQ(peer[i].size(), 6u);
    for (int c = 0; c < 2; ++c) {
      ASSERT_NEAR(out[i * 22 + c], std::stod(peer[i][3 + c]), 1e-3) << i;
    }
    std::string states;
    for (int d = 0; d < 20; ++d) states += out[i * 22 + 2 + d] == 1.0f ? '1' : '0';
    ASSERT_EQ(states + "\n", peer[i][5]) << i;
  }
}

// A set whose runs lie apart in time, as Orvex writes a long event (two runs 3 s apart, stamps
// in units of a 2.5 us multiplier): its rate record is {0, last sample}, and every sample's
// stamp and values agree with the reference reader's.
TEST(ComtradeFileTest, AgreesWithTheReferenceReaderOnASetWithoutFixedRate) {
  ComtradeSetDir dir;
  std::unique_ptr<IComtrade, void (*)(IComtrade*)> set(IComtrade::CreateObject(), [](IComtrade* c) {
    c->Release();
    delete c;
  });
  ASSERT_EQ(set->Init(nullptr, 1 << 20), 1);
  set->SetTimeMultiplier(2.5f);
  set->SetChannelCount(2, 0);
  std::vector<int16_t> samples(2 * 3000);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i * 7 - 9000);
  for (int c = 0; c < 2; ++c) {
    ComtradeAnalogChannel channel;
    channel.index = c + 1;
    channel.a = c == 0 ? 0.25f : -3.0f;
    ASSERT_EQ(set->SetAnalogChannel(c, &channel), 1);
  }
  set->SetFileName(dir.Path(), "gap");
  for (int run = 0; run < 2; ++run) {
    for (int c = 0; c < 2; ++c) {
      ComtradeChannelData data{samples.data() + c * 3000 + run * 2000, 2};
      ASSERT_EQ(set->SetAnalogData(c, &data), 1);
    }
    set->AppendSamplesAt(6400.0f, run == 0 ? 2000 : 1000, run == 0 ? 0.0 : 3e6, run == 0);
  }
  ASSERT_EQ(set->Save(), 1);

  const std::string base = dir.Path() + "gap";
  CComtradeFile file;
  ASSERT_EQ(file.Open(base.c_str()), 1) << file.ErrorText();
  ASSERT_EQ(file.GetRates().size(), 1u);
  EXPECT_EQ(file.GetRates()[0].samp, 0.0f);
  EXPECT_EQ(file.GetTotalSamples(), 3000);
  std::vector<float> values(3000 * 2);
  ASSERT_EQ(file.ReadSamples(1, values.data(), 3000), 1);
  const C37111Rows peer = RunC37111Reader(COMTRADE_PEER_READER, base);
  const C37111Rows recs = RowsOf(peer, "rec");
  const C37111Rows times = RowsOf(peer, "time");
  ASSERT_EQ(times.size(), 3000u);
  for (int n = 1; n <= 3000; ++n) {
    double micros = -1;
    ASSERT_EQ(file.ReadTimeStamp(n, &micros), 1) << n;
    ASSERT_EQ(micros, std::stod(times[n - 1][2])) << n;
    ASSERT_NEAR(micros, n <= 2000 ? (n - 1) * 156.25 : 3e6 + (n - 2001) * 156.25, 1.25) << n;
    for (int c = 0; c < 2; ++c) ASSERT_EQ(values[(n - 1) * 2 + c], std::stof(recs[n - 1][3 + c])) << n;
  }
  double micros = 0;
  EXPECT_EQ(file.ReadTimeStamp(0, &micros), 0);
  EXPECT_EQ(file.ReadTimeStamp(3001, &micros), 0);
}

TEST(ComtradeFileTest, RateSegmentOfTheSecondRate) {
  ComtradeSetDir dir;
  CComtradeFile file;
  ASSERT_EQ(file.Open(dir.Write("two", ComtradeSetDir::EventCfg("2\r\n6400,1000\r\n3200,1500\r\n", "BINARY"),
                                ComtradeSetDir::BinaryDat(1500, 6))
                          .c_str()),
            1);
  EXPECT_EQ(file.GetTotalSamples(), 1500);
  std::vector<float> out(500 * 6);
  EXPECT_EQ(file.ReadRateSegment(3200, out.data(), 499), 0);
  EXPECT_EQ(file.ReadRateSegment(1600, out.data(), 5000), 0);
  ASSERT_EQ(file.ReadRateSegment(3200, out.data(), 500), 1);
  EXPECT_EQ(out[0], 0.5f * static_cast<int16_t>(10010) + 1);
  EXPECT_EQ(out[499 * 6], 0.5f * static_cast<int16_t>(15000) + 1);
}

TEST(ComtradeFileTest, CfgWithoutLineFrequencyKeepsFiftyAndStationYearRules) {
  struct Case {
    const char* station;
    int year;
  } cases[] = {{"S,D,", 1991}, {"S,D,19x9", -1}, {"S,D,1999", 1999}};
  ComtradeSetDir dir;
  for (const Case& c : cases) {
    std::string cfg = ComtradeSetDir::EventCfg("1\r\n6400,10\r\n", "BINARY");
    cfg.replace(0, cfg.find("\r\n"), c.station);
    cfg.replace(cfg.find("50\r\n1\r\n"), 7, "1\r\n");  // no line-frequency line
    CComtradeFile file;
    ASSERT_EQ(file.Open(dir.Write("y", cfg, ComtradeSetDir::BinaryDat(10, 6)).c_str()), 1) << file.ErrorText();
    EXPECT_EQ(file.GetRevYear(), c.year) << c.station;
    EXPECT_EQ(file.GetLineFreq(), 50.0f);
    EXPECT_EQ(file.GetTotalSamples(), 10);
  }
}

TEST(ComtradeFileTest, MalformedCfgDoesNotOpen) {
  const std::string good = ComtradeSetDir::EventCfg(kOneRate, "BINARY");
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string cfg = good;
    cfg.replace(cfg.find(from), from.size(), to);
    return cfg;
  };
  std::string lfOnly;
  for (char ch : good)
    if (ch != '\r') lfOnly += ch;
  const std::string cases[] = {
      lfOnly,
      good.substr(0, good.size() - 2),                // last line without CR LF
      good.substr(0, good.size() / 2),                // truncated
      replaced("ST,DEV,1999", "ST,1999"),             // single comma
      replaced("6,6A,0D", "6,6A,1D"),                 // TT is not A + D
      replaced("6,6A,0D", ",6A,0D"),                  // empty count
      replaced("6,6A,0D", "6,6,0D"),                  // no 'A'
      replaced("2,Ub", "3,Ub"),                       // channel number out of order
      replaced("0.5,1,0,-32768", "0.5x,1,0,-32768"),  // bad multiplier
      replaced("1,1,P\r\n50", "1,1,\r\n50"),          // empty P/S
      replaced("6400,10", "6400"),                    // rate line without end sample
      replaced("05/03/2024,07:08:09.045000", "05-03-2024,07:08:09"),
      replaced("BINARY", "FLOAT32"),
      good.substr(0, good.rfind("1\r\n")),      // no time multiplier
      replaced("50\r\n1\r\n", "50\r\n-1\r\n"),  // negative rate count
      replaced("50\r\n1\r\n", "50\r\n0\r\n"),   // no fixed rate, yet a rate
  };
  ComtradeSetDir dir;
  for (size_t i = 0; i < std::size(cases); ++i) {
    CComtradeFile file;
    EXPECT_EQ(file.Open(dir.Write("bad", cases[i], ComtradeSetDir::BinaryDat(10, 6)).c_str()), 0) << i;
    EXPECT_FALSE(file.ErrorText().empty()) << i;
  }
}

TEST(ComtradeFileTest, DataFileMissingEmptyOrAboveTwentyMegabytesDoesNotOpen) {
  ComtradeSetDir dir;
  const std::string cfg = ComtradeSetDir::EventCfg(kOneRate, "BINARY");
  const std::string base = dir.Write("big", cfg, std::string(20971521, '\0'));
  CComtradeFile big, empty, missing, none;
  EXPECT_EQ(big.Open(base.c_str()), 0);
  EXPECT_EQ(empty.Open(dir.Write("empty", cfg, "").c_str()), 0);
  ComtradeSetDir::Put(dir.Path() + "nodat.CFG", cfg);
  EXPECT_EQ(missing.Open((dir.Path() + "nodat").c_str()), 0);
  EXPECT_EQ(none.Open(""), 0);
  CComtradeFile limit;
  EXPECT_EQ(limit.Open(dir.Write("limit", cfg, std::string(20971520, '\0')).c_str()), 1);
}

TEST(ComtradeFileTest, EventInfoTakesTheFirstDigitAfterTheEqualsSign) {
  ComtradeSetDir dir;
  const std::string base =
      dir.Write("inf", ComtradeSetDir::EventCfg(kOneRate, "BINARY"), ComtradeSetDir::BinaryDat(10, 6));
  ComtradeSetDir::Put(base + ".INF", "[ComtradeEvent]\r\n;c\r\nEventChannel=12\r\n;t\r\nEventType=3\r\n");
  CComtradeFile file;
  ASSERT_EQ(file.Open(base.c_str()), 1);
  int channel = 0, type = 0;
  file.GetEventInfo(&channel, &type);
  EXPECT_EQ(channel, 1);
  EXPECT_EQ(type, 3);
}

TEST_F(ComtradeFixtureSets, FailedOpenLeavesNothingForTheNextSet) {
  for (const char* failed : {"nodat", "emptydat", "cutline"}) {
    CComtradeFile file;
    EXPECT_EQ(file.Open(Base(failed).c_str()), 0) << failed;
    ASSERT_EQ(file.Open(Base("good").c_str()), 1) << failed << ": " << file.ErrorText();
    EXPECT_EQ(file.GetAnalogCount(), 2) << failed;
    EXPECT_EQ(file.GetAnalogChannels().size(), 2u) << failed;
    EXPECT_EQ(file.GetRates().size(), 1u) << failed;
    std::vector<float> out(20);
    ASSERT_EQ(file.ReadSamples(1, out.data(), 10), 1) << failed;
    EXPECT_EQ(out[0], Value(1, 0)) << failed;
    EXPECT_EQ(out[19], Value(10, 1)) << failed;
  }
}

TEST_F(ComtradeFixtureSets, ReadsAgreeWithTheReferenceReader) {
  struct Case {
    const char* name;
    int opens;
    int samples;  // readable from sample 1
  } cases[] = {
      {"good", 1, 10},          {"emptyskew", 1, 10},  {"shortdat", 1, 7},  {"cutrecord", 1, 9}, {"hugesecond", 0, 0},
      {"negativesecond", 0, 0}, {"sixtysecond", 0, 0}, {"nansecond", 0, 0}, {"hugeday", 0, 0},   {"hugeendsamp", 0, 0},
  };
  for (const Case& c : cases) {
    CComtradeFile file;
    ASSERT_EQ(file.Open(Base(c.name).c_str()), c.opens) << c.name << ": " << file.ErrorText();
    if (c.opens == 0) {
      EXPECT_FALSE(file.ErrorText().empty()) << c.name;
      continue;
    }
    std::vector<float> out(20, -7.0f);
    EXPECT_EQ(file.ReadSamples(1, out.data(), 10), c.samples == 10 ? 1 : 0) << c.name;
    ASSERT_EQ(file.ReadSamples(1, out.data(), c.samples), 1) << c.name;
    const auto peer = PeerRecords(Base(c.name));  // empty where the reference refuses the set
    EXPECT_TRUE(peer.empty() || peer.size() == static_cast<size_t>(c.samples)) << c.name;
    for (int n = 0; n < c.samples; ++n) {
      for (int ch = 0; ch < 2; ++ch) {
        EXPECT_EQ(out[n * 2 + ch], Value(n + 1, ch)) << c.name << " " << n;
        if (!peer.empty()) {
          EXPECT_EQ(std::stof(peer[n][3 + ch]), out[n * 2 + ch]) << c.name << " " << n;
        }
      }
    }
  }
}

}  // namespace
