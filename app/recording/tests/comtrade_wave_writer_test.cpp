#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "recording/comtrade_wave_writer.h"
#include "temp_device_dir.h"
#include "wave_test_support.h"

namespace {

WaveSampleBlock Block(int base, const SYSTEMTIME& time) {
  WaveSampleBlock block{};
  for (int k = 0; k < kWaveChannels; ++k) {
    for (int n = 0; n < kWaveBlockSamples; ++n) {
      block.samples[k * kWaveBlockSamples + n] = static_cast<int16_t>(base + k * 1000 + n);
    }
  }
  block.time = time;
  return block;
}

class ComtradeWaveWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Folder = m_Device.StorageCard() + "export/COMTRADE/";
    wavetest::WriteNamesIni("IED1", "LD0");
  }
  TempDeviceDir m_Device;
  std::string m_Folder;
};

struct ChannelRow {
  const char* id;
  const char* phase;
  const char* unit;
  float a;
};

TEST_F(ComtradeWaveWriterTest, SetHoldsTheHeaderTheEightChannelsAndEverySampleOfItsBlocks) {
  CComtradeChannelScale info;
  info.stationName = "站1";
  info.recDevId = "dev7";
  info.voltageScale = 3.0517578f;
  info.currentScale = 0.0152587f;
  info.neutralVoltageScale = 1.5f;
  info.neutralCurrentScale = 0.25f;
  CComtradeWaveWriter writer;
  ASSERT_EQ(writer.LoadNames(), 1);
  writer.SetComtradeInfo(info);
  const SYSTEMTIME t0 = wavetest::Stamp(2024, 3, 5, 7, 8, 9, 45);
  writer.WriteBlock(Block(0, t0), 12);
  writer.WriteBlock(Block(300, wavetest::Stamp(2024, 3, 5, 7, 8, 9, 85)), 99);  // number unused
  EXPECT_TRUE(writer.IsOpen());
  ASSERT_EQ(writer.Close(), 1);
  EXPECT_FALSE(writer.IsOpen());

  const std::string base = m_Folder + "IED1_LD0_12_20240305_070809_045";
  EXPECT_EQ(writer.BasePath(), base);
  EXPECT_TRUE(std::filesystem::exists(base + ".CFG"));
  EXPECT_FALSE(std::filesystem::exists(base + ".INF"));
  wavetest::ReadSet set;
  ASSERT_TRUE(wavetest::LoadSet(base, &set));
  EXPECT_EQ(set.station, "站1");
  EXPECT_EQ(set.recDevId, "dev7");
  EXPECT_EQ(set.revisionYear, 1999);
  EXPECT_EQ(set.lineFrequency, 50.0f);
  EXPECT_EQ(set.timeMultiplier, 1.0f);
  EXPECT_EQ(set.fileType, 0);
  EXPECT_EQ(set.analog, 8);
  EXPECT_EQ(set.digital, 0);
  EXPECT_EQ(std::memcmp(&set.start, &t0, sizeof t0), 0);
  EXPECT_EQ(std::memcmp(&set.trigger, &t0, sizeof t0), 0);
  ASSERT_EQ(set.rates.size(), 1u);
  EXPECT_EQ(set.rates[0].rate, 6400.0f);
  EXPECT_EQ(set.rates[0].endSample, 512);

  const ChannelRow rows[8] = {{"Ua", "A", "V", 3.0517578f}, {"Ub", "B", "V", 3.0517578f}, {"Uc", "C", "V", 3.0517578f},
                              {"Un", "N", "V", 1.5f},       {"Ia", "A", "A", 0.0152587f}, {"Ib", "B", "A", 0.0152587f},
                              {"Ic", "C", "A", 0.0152587f}, {"In", "N", "A", 0.25f}};
  for (int k = 0; k < 8; ++k) {
    const ComtradeAnalogChannel& c = set.channels[k];
    EXPECT_EQ(c.index, k + 1);
    EXPECT_EQ(c.channelId, rows[k].id);
    EXPECT_EQ(c.phase, rows[k].phase);
    EXPECT_EQ(c.component, "");
    EXPECT_EQ(c.unit, rows[k].unit);
    EXPECT_NEAR(c.a, rows[k].a, 5e-7) << rows[k].id;  // the CFG holds six decimals
    EXPECT_EQ(c.b, 0.0f);
    EXPECT_EQ(c.min, -32768);
    EXPECT_EQ(c.max, 32767);
    EXPECT_EQ(c.primary, 1.0f);
    EXPECT_EQ(c.secondary, 1.0f);
    EXPECT_EQ(c.psFlag, 0);
    for (int n = 0; n < 512; ++n) {
      ASSERT_EQ(set.samples[k][n], (n < 256 ? 0 : 300) + k * 1000 + n % 256) << k << "/" << n;
    }
  }
  // 256 samples per 40-ms block: sample numbers from 1, 156.25 us apart.
  const auto records = wavetest::ReadDat(base + ".DAT");
  ASSERT_EQ(records.size(), 512u);
  for (uint32_t i : {0u, 1u, 255u, 256u, 511u}) {
    EXPECT_EQ(records[i].number, i + 1);
    EXPECT_EQ(records[i].timeUs, static_cast<uint32_t>(std::llround(i * 156.25)));
  }
}

TEST_F(ComtradeWaveWriterTest, EachSetAfterACloseIsNewAndTheClosedOneStaysUntouched) {
  CComtradeWaveWriter writer;
  ASSERT_EQ(writer.LoadNames(), 1);
  writer.SetComtradeInfo(CComtradeChannelScale{});
  EXPECT_EQ(writer.Close(), 1);  // nothing open: no file
  EXPECT_FALSE(std::filesystem::exists(m_Folder));

  writer.WriteBlock(Block(0, wavetest::Stamp(2024, 1, 1, 0, 0, 0, 0)), 1);
  ASSERT_EQ(writer.Close(), 1);
  const std::string first = writer.BasePath();
  const auto firstSize = std::filesystem::file_size(first + ".DAT");
  const auto firstTime = std::filesystem::last_write_time(first + ".CFG");
  for (int i = 0; i < 3; ++i) writer.WriteBlock(Block(i, wavetest::Stamp(2024, 1, 1, 0, 0, 1, 0)), 2);
  ASSERT_EQ(writer.Close(), 1);
  EXPECT_EQ(writer.BasePath(), m_Folder + "IED1_LD0_2_20240101_000001_000");

  EXPECT_EQ(std::filesystem::file_size(first + ".DAT"), firstSize);
  EXPECT_EQ(std::filesystem::last_write_time(first + ".CFG"), firstTime);
  wavetest::ReadSet set;
  ASSERT_TRUE(wavetest::LoadSet(writer.BasePath(), &set));
  ASSERT_EQ(set.rates.size(), 1u);
  EXPECT_EQ(set.rates[0].endSample, 768);
  EXPECT_EQ(wavetest::ReadDat(writer.BasePath() + ".DAT").front().number, 1u);
}

TEST_F(ComtradeWaveWriterTest, NamesComeFromTheConfigurationAndStayInsideTheFolder) {
  struct Case {
    const char* ied;
    const char* ld;
    const char* name;
  };
  const Case cases[] = {
      {"", "", "__7_20240101_000000_000"},
      {"a/b", "..\\c", "a_b_.._c_7_20240101_000000_000"},
  };
  for (const Case& c : cases) {
    wavetest::WriteNamesIni(c.ied, c.ld);
    CComtradeWaveWriter writer;
    ASSERT_EQ(writer.LoadNames(), 1);
    writer.SetComtradeInfo(CComtradeChannelScale{});
    writer.WriteBlock(Block(0, wavetest::Stamp(2024, 1, 1, 0, 0, 0, 0)), 7);
    ASSERT_EQ(writer.Close(), 1);
    EXPECT_EQ(writer.BasePath(), m_Folder + c.name);
    EXPECT_TRUE(std::filesystem::exists(m_Folder + c.name + ".DAT")) << c.name;
  }
  std::filesystem::remove(GetModuleDir() + "TKPQCfg.ini");
  CComtradeWaveWriter writer;
  EXPECT_EQ(writer.LoadNames(), 0);
}

TEST_F(ComtradeWaveWriterTest, AFailedSaveIsReported) {
  std::ofstream(m_Device.StorageCard() + "export") << "a file where the folder belongs";
  CComtradeWaveWriter writer;
  ASSERT_EQ(writer.LoadNames(), 1);
  writer.SetComtradeInfo(CComtradeChannelScale{});
  writer.WriteBlock(Block(0, wavetest::Stamp(2024, 1, 1, 0, 0, 0, 0)), 1);
  EXPECT_EQ(writer.Close(), 0);
  EXPECT_FALSE(writer.IsOpen());
}

}  // namespace
