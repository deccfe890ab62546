#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "comtrade_set_fixture.h"
#include "foundation/param_records.h"
#include "recording/wave_record_reader.h"

namespace {

// Scaled value of channel c of sample i as written by ComtradeSetDir::BinaryDat.
float Expected(int i, int c) { return 0.5f * static_cast<int16_t>(static_cast<uint16_t>(i * 10 + c)) + 1.0f; }

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

class WaveRecordReaderTest : public ::testing::Test {
 protected:
  std::u16string Set(const std::string& name, int samples, int channels = 6) {
    const std::string rates = "1\r\n6400," + std::to_string(samples) + "\r\n";
    return Wide(m_Dir.Write(name, ComtradeSetDir::EventCfg(rates, "BINARY", channels),
                            ComtradeSetDir::BinaryDat(samples, channels)));
  }
  ComtradeSetDir m_Dir;
};

TEST_F(WaveRecordReaderTest, ShortRecordingIsLoadedWhole) {
  CWaveRecordReader reader;
  ASSERT_EQ(reader.Open(Set("short", 2000)), 1);
  EXPECT_EQ(reader.Open(Set("again", 10)), 0);  // already open
  SYSPARAM sys{};
  sys.PreTmms = 4;
  sys.PstTmms = 10;
  reader.ApplyRecordSettings(sys);
  CWaveDataBuffer buffer;
  ASSERT_EQ(reader.LoadWaveData(&buffer), 1);
  EXPECT_EQ(buffer.m_SampleCount, 2000);
  EXPECT_EQ(buffer.m_ChannelCount, 6);
  for (int i : {0, 1, 1999}) {
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(buffer.m_pVoltage[c][i], Expected(i + 1, c)) << i;
      EXPECT_EQ(buffer.m_pCurrent[c][i], Expected(i + 1, c + 3)) << i;
    }
  }
  EXPECT_NE(buffer.m_pVoltage[3], nullptr);
  EXPECT_NE(buffer.m_pCurrent[3], nullptr);
  EXPECT_TRUE(buffer.m_StartText == "07:08:09.045" || buffer.m_StartText == "07:08:09.044") << buffer.m_StartText;
  EXPECT_TRUE(buffer.m_TriggerText == "07:08:09.545" || buffer.m_TriggerText == "07:08:09.544") << buffer.m_TriggerText;
  EXPECT_EQ(buffer.m_MiddleCycles, 2000 / 64 / 2);  // no event text beside the set
  EXPECT_EQ(reader.Close(), 1);
  EXPECT_EQ(reader.LoadWaveData(&buffer), 0);
  buffer.Free();
  EXPECT_EQ(buffer.m_SampleCount, 0);
  EXPECT_EQ(buffer.m_pVoltage[0], nullptr);
  EXPECT_TRUE(buffer.m_StartText.empty());
}

TEST_F(WaveRecordReaderTest, LongRecordingIsCutInTheMiddle) {
  struct Case {
    int pre, post, head, tailStart;
  } cases[] = {{4, 10, 6912, 18721}, {0, 0, 6912, 18721}, {2, 3, 6656, 19617}};
  const std::u16string base = Set("long", 20000);
  for (const Case& c : cases) {
    CWaveRecordReader reader;
    ASSERT_EQ(reader.Open(base), 1);
    SYSPARAM sys{};
    sys.PreTmms = c.pre;
    sys.PstTmms = c.post;
    reader.ApplyRecordSettings(sys);
    CWaveDataBuffer buffer;
    ASSERT_EQ(reader.LoadWaveData(&buffer), 1);
    const int n = c.head + 20000 - c.tailStart + 1;
    ASSERT_EQ(buffer.m_SampleCount, n) << c.pre;
    EXPECT_EQ(buffer.m_pVoltage[0][c.head - 1], Expected(c.head, 0));
    EXPECT_EQ(buffer.m_pVoltage[0][c.head], Expected(c.tailStart, 0));
    EXPECT_EQ(buffer.m_pCurrent[2][n - 1], Expected(20000, 5));
    EXPECT_EQ(buffer.m_MiddleCycles, n / 64 / 2);
  }
}

// A set without a fixed rate (a long event's, its middle not kept): the rate of its first
// samples, from their time stamps, gives the window; a short one is loaded whole. Stamps that
// give no rate fail the load.
TEST_F(WaveRecordReaderTest, SetWithoutFixedRateTakesItsRateFromItsStamps) {
  const struct {
    const char* name;
    int samples;
    double gap;  // microseconds before the last 896 samples
    int loaded, tailStart;
  } cases[] = {
      {"a 5-s dip", 13376, 3e6, 8192, 12097},
      {"a short set", 2000, 1e6, 2000, 0},
      {"no rate in the stamps", 13376, -1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> stamps(c.samples);
    for (int i = 0; i < c.samples; ++i) {
      const double gap = i >= c.samples - 896 ? c.gap : 0;
      stamps[i] = c.gap < 0 ? 0 : static_cast<uint32_t>(std::llround(i * 156.25 + gap));
    }
    const std::string rates = "0\r\n0," + std::to_string(c.samples) + "\r\n";
    const std::u16string base =
        Wide(m_Dir.Write(std::string("stamped") + std::to_string(&c - cases), ComtradeSetDir::EventCfg(rates, "BINARY"),
                         ComtradeSetDir::BinaryDat(c.samples, 6, {}, stamps)));
    CWaveRecordReader reader;
    ASSERT_EQ(reader.Open(base), 1);
    CWaveDataBuffer buffer;
    ASSERT_EQ(reader.LoadWaveData(&buffer), c.loaded > 0 ? 1 : 0);
    ASSERT_EQ(buffer.m_SampleCount, c.loaded);
    if (c.loaded == 0) continue;
    EXPECT_EQ(buffer.m_pVoltage[0][0], Expected(1, 0));
    if (c.tailStart > 0) {
      EXPECT_EQ(buffer.m_pVoltage[0][6911], Expected(6912, 0));
      EXPECT_EQ(buffer.m_pVoltage[0][6912], Expected(c.tailStart, 0));
    }
    EXPECT_EQ(buffer.m_pCurrent[2][c.loaded - 1], Expected(c.samples, 5));
  }
}

TEST_F(WaveRecordReaderTest, MiddleCyclesComeFromTheEventTextInHalfCycles) {
  const std::u16string base = Set("mwl", 20000);
  ComtradeSetDir::Put(std::string(base.begin(), base.end()) + ".inf",
                      "[ComtradeEvent]\r\nEventChannel=1\r\nMWL=301\r\n");
  CWaveRecordReader reader;
  ASSERT_EQ(reader.Open(base), 1);
  CWaveDataBuffer buffer;
  ASSERT_EQ(reader.LoadWaveData(&buffer), 1);
  EXPECT_EQ(buffer.m_MiddleCycles, 150);
}

TEST_F(WaveRecordReaderTest, SetsThatCannotBeShownFailCleanly) {
  CWaveRecordReader reader;
  CWaveDataBuffer buffer;
  EXPECT_EQ(reader.LoadWaveData(&buffer), 0);  // not open
  EXPECT_EQ(reader.Open(Wide(m_Dir.Path() + "missing")), 0);
  EXPECT_EQ(reader.Open(Wide(m_Dir.Path() + std::string(260, 'x'))), 0);

  // A set without a rate record.
  std::string cfg = ComtradeSetDir::EventCfg("0\r\n", "BINARY");
  CWaveRecordReader noRate;
  ASSERT_EQ(noRate.Open(Wide(m_Dir.Write("norate", cfg, ComtradeSetDir::BinaryDat(10, 6)))), 1);
  EXPECT_EQ(noRate.LoadWaveData(&buffer), 0);
  EXPECT_EQ(buffer.m_SampleCount, 0);

  // Claims beyond what the data can hold: a huge sample count or rate.
  const std::string huge[] = {"1\r\n6400,2000000000\r\n", "1\r\n1e30,100\r\n", "1\r\n-6400,100\r\n"};
  for (const std::string& rates : huge) {
    CWaveRecordReader claim;
    ASSERT_EQ(claim.Open(Wide(
                  m_Dir.Write("huge", ComtradeSetDir::EventCfg(rates, "BINARY"), ComtradeSetDir::BinaryDat(100, 6)))),
              1);
    SYSPARAM sys{};
    sys.PreTmms = 100000000;
    claim.ApplyRecordSettings(sys);
    EXPECT_EQ(claim.LoadWaveData(&buffer), 0) << rates;
  }

  // A voltage-only set: the currents stay zero.
  CWaveRecordReader three;
  ASSERT_EQ(three.Open(Set("three", 100, 3)), 1);
  ASSERT_EQ(three.LoadWaveData(&buffer), 1);
  EXPECT_EQ(buffer.m_pVoltage[2][99], Expected(100, 2));
  EXPECT_EQ(buffer.m_pCurrent[0][99], 0.0f);
}

using WaveFixtureSets = ComtradeFixtureSets;

TEST_F(WaveFixtureSets, LoadsOnlyWhatTheDataFileHolds) {
  CWaveRecordReader reader;
  CWaveDataBuffer buffer;
  EXPECT_EQ(reader.Open(Wide(Base("nodat"))), 0);
  ASSERT_EQ(reader.Open(Wide(Base("good"))), 1);
  ASSERT_EQ(reader.LoadWaveData(&buffer), 1);
  ASSERT_EQ(buffer.m_SampleCount, 10);
  EXPECT_EQ(buffer.m_ChannelCount, 2);
  EXPECT_EQ(buffer.m_pVoltage[0][0], Value(1, 0));
  EXPECT_EQ(buffer.m_pVoltage[1][9], Value(10, 1));

  CWaveRecordReader cut;
  CWaveDataBuffer empty;
  ASSERT_EQ(cut.Open(Wide(Base("shortdat"))), 1);
  EXPECT_EQ(cut.LoadWaveData(&empty), 0);
  EXPECT_EQ(empty.m_SampleCount, 0);
  EXPECT_EQ(empty.m_pVoltage[0], nullptr);

  CWaveRecordReader huge;
  EXPECT_EQ(huge.Open(Wide(Base("hugesecond"))), 0);
}

}  // namespace
