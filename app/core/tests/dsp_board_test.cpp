// The DSP round trip on blocks of the simulated converter: the records against the scenario
// that made the signal, at and off nominal frequency, and the statistics on the fast clock.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "board/driver.h"
#include "board/ioctl.h"
#include "board/panel.h"
#include "ce/time.h"
#include "core/dsp_link.h"
#include "core/stat_ready_mask.h"
#include "scoped_clock.h"
#include "temp_device_dir.h"
#include "test_program_dir.h"

namespace {

using cd = std::complex<double>;
constexpr double kUn = 5774.0;  // 57.74 V x 100
constexpr double kIn = 600.0;   // 5 A x 120

board::Scenario Feeder(double frequency) {
  board::Scenario s;
  s.frequency = frequency;
  for (int p = 0; p < 3; ++p) {
    board::ChannelSignal& u = s.channels[board::kV1 + p];
    u.rms = kUn * (p == 1 ? 0.97 : 1.0);
    u.phaseDeg = -120.0 * p;
    u.harmonics = {{5, 4.0, 10.0}, {7, 2.5, -30.0}, {11, 1.0, 0.0}};
    board::ChannelSignal& i = s.channels[board::kI1 + p];
    i.rms = kIn * (0.8 + 0.1 * p);
    i.phaseDeg = -120.0 * p - 25.0;
    i.harmonics = {{3, 12.0, 0.0}, {5, 6.0, 45.0}};
  }
  s.channels[board::kV1].interharmonics = {{frequency * 7.5, 0.8, 0.0}};
  return s;  // the default scale is the shipped configuration's
}

// r.m.s. phasor of order h of a scenario channel (harmonic angles add h x the fundamental's).
cd Phasor(const board::ChannelSignal& c, int h) {
  const double deg = std::numbers::pi / 180;
  if (h == 1) return std::polar(c.rms, c.phaseDeg * deg);
  for (const board::Harmonic& x : c.harmonics) {
    if (x.order == h) return std::polar(c.rms * x.percent / 100, (h * c.phaseDeg + x.phaseDeg) * deg);
  }
  return {};
}

double Rms(const board::ChannelSignal& c) {
  double s = c.rms * c.rms;
  for (const auto& x : c.harmonics) s += std::pow(c.rms * x.percent / 100, 2);
  for (const auto& x : c.interharmonics) s += std::pow(c.rms * x.percent / 100, 2);
  return std::sqrt(s);
}

class DspOnBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    board::ResetDevices();
    board::Sampler().SetPace(board::SamplerPanel::Pace::Fast);
  }
  void TearDown() override {
    if (m_Converter != board::kInvalidHandle) board::Close(m_Converter);
    m_Link.SendStop();
    m_Link.Delete();
    board::ResetDevices();
  }

  void Start(const board::Scenario& scenario, uint32_t statSeconds) {
    board::Sampler().SetScenario(scenario);
    m_Converter = board::Open("GPM1:");
    ASSERT_NE(m_Converter, board::kInvalidHandle);
    const uint32_t enable = board::gpm::kEnableBit;
    ASSERT_TRUE(board::IoControl(m_Converter, board::gpm::kSetControl, &enable, 4, nullptr, 0, nullptr));
    ASSERT_EQ(m_Link.Create(), 1);
    uint32_t intervals[7];
    for (uint32_t& v : intervals) v = statSeconds;
    DspParamPacket packet(1, nullptr, 0x32, 3, 20.0F, 2.0F, 57.74F, 5.0F, intervals, 50);
    for (float& g : packet.rmsGains) g = 1.0F;
    packet.firstPt = 100;
    packet.firstCt = 120;
    packet.pt_n = 100;
    packet.ct_n = 120;
    ASSERT_EQ(m_Link.SendParam(packet), 1);
    m_Link.SendStart();
    int kind = 0;
    ASSERT_EQ(m_Link.Receive(m_Record.get(), &kind), 1);
    ASSERT_EQ(kind, kDspReplyVersion);
  }

  // Reads 25 blocks from the converter, sends them as the data manager does and returns the
  // record the DSP answers.
  void NextSecond() {
    std::vector<uint8_t> message(16404);
    std::vector<int16_t> read(board::gpm::kReadBytes / 2);
    // Frame order V1 I1 V2 I2 V3 I3 VN IN -> block channels V1 V2 V3 VN I1 I2 I3 IN.
    static constexpr int kBlockChannel[8] = {0, 4, 1, 5, 2, 6, 3, 7};
    for (int b = 0; b < 25; ++b) {
      auto* samples = reinterpret_cast<int16_t*>(message.data());
      uint32_t drvWord = 0;
      for (int r = 0; r < 16; ++r) {
        uint32_t moved = 0;
        ASSERT_TRUE(board::Read(m_Converter, read.data(), board::gpm::kReadBytes, &moved));
        ASSERT_EQ(moved, board::gpm::kReadBytes);
        for (int f = 0; f < 64; ++f) {
          for (int k = 0; k < 8; ++k) samples[kBlockChannel[k] * 1024 + r * 64 + f] = read[f * 8 + k];
        }
        std::memcpy(&drvWord, reinterpret_cast<uint8_t*>(read.data()) + 1024 + board::gpm::kTrailerWordOffset, 4);
      }
      std::memcpy(message.data() + 16384, &drvWord, 4);
      std::memcpy(message.data() + 16388, &m_PreviousTime, sizeof m_PreviousTime);
      ce::GetLocalTime(&m_PreviousTime);
      ASSERT_EQ(m_Link.SendSamples(message.data(), 16404), 1);
    }
    int kind = 0;
    ASSERT_EQ(m_Link.Receive(m_Record.get(), &kind), 1);
    ASSERT_EQ(kind, kDspReplyRecord);
  }

  float W(uint32_t w) const { return m_Record->Float(w); }

  TempDeviceDir m_Device;
  ScopedSimulatedClock m_Clock{SYSTEMTIME{2026, 12, 4, 17, 9, 59, 0, 0}, "UTC0"};
  CDspLink m_Link;
  board::Handle m_Converter = board::kInvalidHandle;
  std::unique_ptr<MeasureRecord> m_Record = std::make_unique<MeasureRecord>();
  SYSTEMTIME m_PreviousTime{2026, 12, 4, 17, 9, 59, 0, 0};
};

class DspOnBoardAt : public DspOnBoard, public ::testing::WithParamInterface<double> {};

TEST_P(DspOnBoardAt, RecordMatchesTheScenario) {
  const board::Scenario s = Feeder(GetParam());
  Start(s, 60);
  for (int i = 0; i < 3; ++i) NextSecond();

  EXPECT_NEAR(W(mr::kFreqHz), GetParam(), 0.010);
  cd total{};
  for (uint32_t p = 0; p < 3; ++p) {
    const board::ChannelSignal& u = s.channels[board::kV1 + p];
    const board::ChannelSignal& i = s.channels[board::kI1 + p];
    EXPECT_NEAR(W(mr::kVoltRms + p), Rms(u), 0.001 * kUn) << p;
    EXPECT_NEAR(W(mr::kCurRms + p), Rms(i), 0.001 * kIn) << p;
    for (uint32_t h = 1; h <= 50; ++h) {
      const double uh = std::abs(Phasor(u, static_cast<int>(h))), ih = std::abs(Phasor(i, static_cast<int>(h)));
      // IEC 61000-4-7 class I.
      EXPECT_NEAR(W(mr::VoltHarmRms(p, h)), uh, uh >= 0.01 * kUn ? 0.05 * uh : 0.0005 * kUn) << p << " U" << h;
      EXPECT_NEAR(W(mr::CurHarm(p, h)), ih, ih >= 0.03 * kIn ? 0.05 * ih : 0.0015 * kIn) << p << " I" << h;
    }
    cd sp{};
    for (int h = 1; h <= 11; ++h) sp += Phasor(u, h) * std::conj(Phasor(i, h));
    total += sp;
    const double sa = Rms(u) * Rms(i);
    EXPECT_NEAR(W(mr::Power(1 + p, 0)), sp.real(), 0.001 * sa) << p;
    EXPECT_NEAR(W(mr::Power(1 + p, 1)), sp.imag(), 0.001 * sa) << p;
  }
  EXPECT_NEAR(W(mr::Power(0, 0)), total.real(), 0.001 * std::abs(total));
  // Unbalance of the fundamentals.
  const cd a = std::polar(1.0, 2 * std::numbers::pi / 3);
  const cd u1 = Phasor(s.channels[0], 1), u2 = Phasor(s.channels[1], 1), u3 = Phasor(s.channels[2], 1);
  const double pos = std::abs(u1 + a * u2 + a * a * u3) / 3, neg = std::abs(u1 + a * a * u2 + a * u3) / 3;
  EXPECT_NEAR(W(mr::kVoltUnbalance), 100 * neg / pos, 0.001 * 100 * neg / pos + 0.001);
  EXPECT_NEAR(W(mr::VoltInterGroup(0, 7)), 0.008 * kUn, 0.05 * 0.008 * kUn);
}

INSTANTIATE_TEST_SUITE_P(Frequencies, DspOnBoardAt, ::testing::Values(49.5, 50.0, 50.5));

TEST_F(DspOnBoard, OneMinuteStatisticsOncePerSimulatedMinute) {
  Start(Feeder(50.0), 60);
  std::vector<int> ready;
  std::vector<float> rms;
  for (int s = 0; s < 130; ++s) {
    NextSecond();
    rms.push_back(W(mr::kVoltRms));
    if (GetStatReadyMask(*m_Record) & 1u) {
      ready.push_back(s);
      if (ready.size() == 2) {
        // The interval holds the 60 seconds since the previous flag.
        double sum = 0, hi = -1e30, lo = 1e30;
        for (size_t k = rms.size() - 60; k < rms.size(); ++k) {
          sum += rms[k];
          hi = std::max<double>(hi, rms[k]);
          lo = std::min<double>(lo, rms[k]);
        }
        const uint32_t g = mr::grp::kVoltRms;
        EXPECT_EQ(W(mr::StatGroup(1) + g), hi);
        EXPECT_NEAR(W(mr::StatGroup(2) + g), sum / 60, 1e-3);
        EXPECT_EQ(W(mr::StatGroup(3) + g), lo);
        EXPECT_GE(W(mr::StatGroup(4) + g), lo);
        EXPECT_LE(W(mr::StatGroup(4) + g), hi);
        SYSTEMTIME t;
        std::memcpy(&t, &m_Record->words[mr::kStatTime], sizeof t);
        EXPECT_EQ(t.wSecond, 0);
        EXPECT_EQ(t.wMinute, 1);
      }
    }
  }
  ASSERT_EQ(ready.size(), 2u);
  EXPECT_EQ(ready[1] - ready[0], 60);
}

}  // namespace
