// An independent reader of the C37.111-1999 layout (c37111_reader.py, written from the
// standard, not from this library) reads what Orvex writes.
#include <gtest/gtest.h>
#include <stdio.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <sstream>

#include "ComtradeTestUtil.h"
#include "c37111_reader_run.h"

namespace {

C37111Rows RunPeer(const std::string& base) { return RunC37111Reader(COMTRADE_PEER_READER, base); }

TEST(PeerReader, ReadsAVoltageEventWrittenInTwoAppends) {
  TempFolder dir;
  ComtradePtr c = MakeComtrade();
  SetVoltageEventHeader(c.get());
  c->SetStationName("变电站 1");
  c->SetFileName(dir.Path(), "event");
  AnalogSamples samples(6, 512);
  AnalogSamples second = samples;
  for (auto& ch : second.channels) ch.erase(ch.begin(), ch.begin() + 256);
  samples.Attach(c.get());
  c->AppendSamples(6400.0f, 256, 1);
  second.Attach(c.get());
  c->AppendSamples(6400.0f, 256, 0);
  ASSERT_EQ(c->Save(), 1);

  const auto rows = RunPeer(dir.Path() + "event");
  ASSERT_EQ(RowsOf(rows, "station").size(), 1u);
  EXPECT_EQ(RowsOf(rows, "station")[0], (std::vector<std::string>{"station", "变电站 1", "KX420", "1999"}));
  EXPECT_EQ(RowsOf(rows, "channels")[0], (std::vector<std::string>{"channels", "6", "0"}));
  EXPECT_EQ(RowsOf(rows, "analog")[4], (std::vector<std::string>{"analog", "5", "Ib", "B", "A", "P"}));
  EXPECT_EQ(RowsOf(rows, "rate")[0], (std::vector<std::string>{"rate", "6400.0", "512"}));
  EXPECT_EQ(RowsOf(rows, "start")[0][1], "05/03/2010,14:07:09.250000");
  EXPECT_EQ(RowsOf(rows, "dat")[0], (std::vector<std::string>{"dat", "20", "0", "512"}));
  const auto recs = RowsOf(rows, "rec");
  ASSERT_EQ(recs.size(), 512u);
  const double a[6] = {20.0f / 65536 * 100, 20.0f / 65536 * 100, 20.0f / 65536 * 100,
                       20.0f / 65536 * 5,   20.0f / 65536 * 5,   20.0f / 65536 * 5};
  for (int k = 0; k < 512; ++k) {
    ASSERT_EQ(recs[k].size(), 9u);  // no digital states
    EXPECT_EQ(std::stoi(recs[k][1]), k + 1);
    EXPECT_EQ(std::stod(recs[k][2]), std::round(k * 1e6 / 6400));
    for (int ch = 0; ch < 6; ++ch) {
      const double expected = a[ch] * samples.channels[ch][k];
      EXPECT_NEAR(std::stod(recs[k][3 + ch]), expected, 1e-7 * std::fabs(expected) + 1e-12)
          << "record " << k << " channel " << ch;
    }
  }
}

TEST(PeerReader, ReadsAnalogAndTwentyDigitalChannels) {
  TempFolder dir;
  ComtradePtr c = MakeComtrade();
  c->SetTimeMultiplier(2.0f);
  c->SetChannelCount(2, 20);
  ComtradeAnalogChannel u = MakeAnalog(1, "U", "A", "kV", 0.5f);
  u.b = 10.0f;
  u.psFlag = 1;
  ComtradeAnalogChannel i = MakeAnalog(2, "I", "B", "A", -0.25f);
  ASSERT_EQ(c->SetAnalogChannel(0, &u), 1);
  ASSERT_EQ(c->SetAnalogChannel(1, &i), 1);
  const int count = 30;
  std::vector<int16_t> uv(count), iv(count);
  std::vector<std::vector<uint8_t>> states(20, std::vector<uint8_t>(count));
  for (int k = 0; k < count; ++k) {
    uv[k] = static_cast<int16_t>(k * 1111 - 16000);
    iv[k] = static_cast<int16_t>(-k * 3);
    for (int ch = 0; ch < 20; ++ch) states[ch][k] = (k >> (ch % 5)) & 1;
  }
  ComtradeChannelData du{uv.data(), 2}, di{iv.data(), 2};
  c->SetAnalogData(0, &du);
  c->SetAnalogData(1, &di);
  for (int ch = 0; ch < 20; ++ch) {
    ComtradeDigitalChannel d;
    d.index = ch + 3;
    d.channelId = "S" + std::to_string(ch);
    ASSERT_EQ(c->SetDigitalChannel(ch, &d), 1);
    ComtradeChannelData ref{states[ch].data(), 1};
    ASSERT_EQ(c->SetDigitalData(ch, &ref), 1);
  }
  c->SetFileName(dir.Path(), "mixed");
  c->AppendSamples(4000.0f, count, 1);
  ASSERT_EQ(c->Save(), 1);

  const auto rows = RunPeer(dir.Path() + "mixed");
  EXPECT_EQ(RowsOf(rows, "analog")[0], (std::vector<std::string>{"analog", "1", "U", "A", "kV", "S"}));
  EXPECT_EQ(RowsOf(rows, "digital")[19], (std::vector<std::string>{"digital", "22", "S19", "0"}));
  EXPECT_EQ(RowsOf(rows, "dat")[0], (std::vector<std::string>{"dat", "16", "0", "30"}));
  const auto recs = RowsOf(rows, "rec");
  ASSERT_EQ(recs.size(), static_cast<size_t>(count));
  for (int k = 0; k < count; ++k) {
    ASSERT_EQ(recs[k].size(), 6u);
    EXPECT_EQ(std::stod(recs[k][2]), 2.0 * k * 250);  // time stamp x time multiplier
    EXPECT_EQ(std::stod(recs[k][3]), 0.5 * uv[k] + 10.0);
    EXPECT_EQ(std::stod(recs[k][4]), -0.25 * iv[k]);
    std::string bits;
    for (int ch = 0; ch < 20; ++ch) bits += states[ch][k] ? '1' : '0';
    EXPECT_EQ(recs[k][5], bits);
  }
}

// Every record at its time as the reader places it: from the rate of a continuous set, from
// the time stamps of a set whose runs lie apart (within half a stamp unit).
TEST(PeerReader, PlacesEveryRecordAtItsTime) {
  struct Run {
    bool at;  // AppendSamplesAt (else AppendSamples)
    float rate;
    int count;
    double start;  // microseconds after the first record
  };
  const struct {
    const char* name;
    float multiplier;
    std::vector<Run> runs;
  } cases[] = {
      {"continuous", 1.0f, {{false, 6400.0f, 300, 0}, {false, 6400.0f, 212, 0}}},
      {"a 178-s gap", 1.0f, {{true, 6400.0f, 300, 0}, {true, 6400.0f, 200, 178e6 + 300 * 156.25}}},
      {"runs at two rates, a plain append after",
       10.0f,
       {{true, 6400.0f, 256, 0}, {true, 3200.0f, 64, 60e6}, {false, 3200.0f, 10, 0}}},
      {"beyond 71 minutes", 2.0f, {{true, 6400.0f, 100, 0}, {true, 6400.0f, 100, 5e9}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    ComtradePtr comtrade = MakeComtrade();
    comtrade->SetTimeMultiplier(c.multiplier);
    comtrade->SetChannelCount(1, 0);
    const ComtradeAnalogChannel ch = MakeAnalog(1, "U", "A", "V", 1.0f);
    ASSERT_EQ(comtrade->SetAnalogChannel(0, &ch), 1);
    comtrade->SetFileName(dir.Path(), "t");
    std::vector<double> times;
    std::vector<int16_t> values(1000);
    for (size_t k = 0; k < values.size(); ++k) values[k] = static_cast<int16_t>(k);
    for (const Run& run : c.runs) {
      ComtradeChannelData data{values.data() + times.size(), 2};
      ASSERT_EQ(comtrade->SetAnalogData(0, &data), 1);
      const double start = run.at || times.empty() ? run.start : times.back() + 1e6 / run.rate;
      for (int k = 0; k < run.count; ++k) times.push_back(start + k * 1e6 / run.rate);
      if (run.at) {
        comtrade->AppendSamplesAt(run.rate, run.count, run.start, times.size() == size_t(run.count));
      } else {
        comtrade->AppendSamples(run.rate, run.count, times.size() == size_t(run.count));
      }
    }
    ASSERT_EQ(comtrade->Save(), 1);
    const auto rows = RunPeer(dir.Path() + "t");
    const bool fixed = !c.runs.front().at;
    ASSERT_EQ(RowsOf(rows, "nrates").size(), 1u);
    EXPECT_EQ(RowsOf(rows, "nrates")[0][1], fixed ? "1" : "0");
    EXPECT_EQ(RowsOf(rows, "rate")[0][1], fixed ? "6400.0" : "0.0");
    EXPECT_EQ(std::stoul(RowsOf(rows, "rate")[0][2]), times.size());
    const auto recs = RowsOf(rows, "rec");
    const auto placed = RowsOf(rows, "time");
    ASSERT_EQ(placed.size(), times.size());
    for (size_t k = 0; k < times.size(); ++k) {
      ASSERT_NEAR(std::stod(placed[k][2]), times[k], fixed ? 0.0 : c.multiplier / 2) << "record " << k;
      ASSERT_EQ(std::stod(recs[k][3]), double(k)) << "record " << k;
    }
  }
}

// Multipliers as the recorder makes them (20 V over 65536 counts x PT or CT x ratio) come back
// to 1e-7 of the factor; a raw -32768 (missing data to the reader) is written as -32767.
TEST(PeerReader, MultipliersComeBackWithinTenToTheMinusSeven) {
  const struct {
    const char* name;
    double input, ratio;  // PT or CT of the input, transformer ratio
  } cases[] = {
      {"shipped voltage", 20, 100},
      {"shipped current", 2, 120},
      {"1 A CT", 1, 1},
      {"5 A CT", 5, 1},
      {"1 A CT, 400/1", 1, 400},
      {"5 A CT, 600/5", 5, 120},
      {"35 kV / 100 V", 20, 350},
      {"110 kV / 100 V", 20, 1100},
      {"odd ratio", 3, 7.3},
  };
  const int16_t raw[] = {-32768, -32767, -1, 1, 12345, 32767};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto a = static_cast<float>(20.0 * c.input / 65536.0 * c.ratio);
    TempFolder dir;
    ComtradePtr comtrade = MakeComtrade();
    comtrade->SetChannelCount(1, 0);
    const ComtradeAnalogChannel ch = MakeAnalog(1, "U", "A", "V", a);
    ASSERT_EQ(comtrade->SetAnalogChannel(0, &ch), 1);
    ComtradeChannelData data{const_cast<int16_t*>(raw), 2};
    ASSERT_EQ(comtrade->SetAnalogData(0, &data), 1);
    comtrade->SetFileName(dir.Path(), "m");
    comtrade->AppendSamples(6400.0f, static_cast<int32_t>(std::size(raw)), 1);
    ASSERT_EQ(comtrade->Save(), 1);
    const auto recs = RowsOf(RunPeer(dir.Path() + "m"), "rec");
    ASSERT_EQ(recs.size(), std::size(raw));
    for (size_t k = 0; k < std::size(raw); ++k) {
      const double expected = double{a} * std::max<int16_t>(raw[k], -32767);
      EXPECT_NEAR(std::stod(recs[k][3]), expected, 1e-7 * std::fabs(expected)) << raw[k];
    }
  }
}

}  // namespace
