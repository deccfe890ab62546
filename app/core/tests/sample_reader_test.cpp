#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include <board/ioctl.h>
#include <board/panel.h>

#include "device_folder.h"
#include "core/power_fail_monitor.h"
#include "core/sample_reader.h"

namespace {

class BoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    board::test::FreshBoard();
    board::Sampler().SetPace(board::SamplerPanel::Pace::Fast);
  }
};

TEST_F(BoardTest, SecondReaderTakesSixChannelsOfFramePositions) {
  board::Scenario s;
  // Frame positions V1 I1 V2 I2 V3 I3 VN IN; each channel peaks at sample 0.
  for (int c = 0; c < 8; ++c) s.channels[c] = {c < 4 ? 10.0 * (c + 1) : 0.5 * (c - 3), 90, {}, {}};
  board::Sampler().SetScenario(s);
  CSampleReader reader;
  ASSERT_EQ(reader.Open(), 1);
  EXPECT_EQ(board::Sampler().ControlWord(), 0x8A01u);
  std::vector<int16_t> block(8 * 1024);
  uint32_t word = 0;
  ASSERT_EQ(reader.Read(block.data(), &word), 1);
  EXPECT_NEAR(80e6 / (word + 1), 50, 1e-3);
  auto peak = [&](int channel) {
    double lsb = channel < 4 ? s.scale.VoltsPerCount() : s.scale.AmperesPerCount();
    return std::lround(std::numbers::sqrt2 * s.channels[channel].rms / lsb);
  };
  // Positions 0, 1, 2 -> channels 0-2: V1 I1 V2; positions 4, 5, 6 -> 3-5: V3 I3 VN.
  const int source[6] = {board::kV1, board::kI1, board::kV2, board::kV3, board::kI3, board::kVN};
  for (int c = 0; c < 6; ++c) EXPECT_EQ(block[c * 1024], peak(source[c])) << c;
  for (int n = 0; n < 2048; ++n) ASSERT_EQ(block[6 * 1024 + n], 0);
  reader.Close();
  EXPECT_EQ(board::Sampler().ControlWord(), 0u);
}

TEST_F(BoardTest, SecondReaderReportsFailures) {
  CSampleReader reader;
  EXPECT_EQ(reader.Open(), 0);  // no scenario file
  board::Sampler().SetScenario(board::Scenario{});
  board::Sampler().FailIoControls(board::gpm::kClearFifo, 1);
  EXPECT_EQ(reader.Open(), 0);
  ASSERT_EQ(reader.Open(), 1);
  board::Sampler().FailReads(1);
  std::vector<int16_t> block(8 * 1024);
  uint32_t word;
  EXPECT_EQ(reader.Read(block.data(), &word), 0);
}

TEST_F(BoardTest, PowerFailMonitorReportsEdgesOfPin156) {
  CPowerFailMonitor monitor;
  EXPECT_TRUE(board::Pins().InterruptBound(156));
  EXPECT_EQ(board::Pins().PinMode(156), 7u);
  EXPECT_EQ(monitor.Poll(), 0);
  board::Pins().SetInputPin(156, false);
  EXPECT_EQ(monitor.Poll(), 1);
  monitor.InterruptDone();
  EXPECT_EQ(monitor.Poll(), 0);
  board::Pins().SetInputPin(156, true);
  EXPECT_EQ(monitor.Poll(), 2);
}

TEST_F(BoardTest, PowerFailMonitorThrowsWithoutTheDriver) {
  board::Pins().FailOpens(1);
  EXPECT_THROW(CPowerFailMonitor(), std::runtime_error);
  board::Pins().FailIoControls(board::gio::kBindInterrupt, 1);
  EXPECT_THROW(CPowerFailMonitor(), std::runtime_error);
  EXPECT_FALSE(board::Pins().InterruptBound(156));
}

}  // namespace
