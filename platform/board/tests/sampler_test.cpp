// The simulated converter: the synthesised signal is checked against the scenario with a
// direct DFT, independent of the synthesis code.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <complex>
#include <cstring>
#include <future>
#include <numbers>
#include <vector>

#include <ce/time.h>

#include "board/driver.h"
#include "board/ioctl.h"
#include "board/panel.h"
#include "device_folder.h"

namespace board {
namespace {

constexpr double kFs = gpm::kSampleRate;
// A fine scale for low-voltage signals, so quantisation stays far below the tolerances.
constexpr SampleScale kFineScale{60, 1, 2, 1};
constexpr int kPositionOf[8] = {0, 2, 4, 6, 1, 3, 5, 7};  // V1 V2 V3 VN I1 I2 I3 IN

struct Trailer {
  uint32_t periodCounter;
  uint16_t interruptCount;
};

class SamplerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::FreshBoard();
    Sampler().SetPace(SamplerPanel::Pace::Fast);
  }
  void TearDown() override {
    if (handle_ != kInvalidHandle) Close(handle_);
  }

  void Start(const Scenario& scenario) {
    scenario_ = scenario;
    Sampler().SetScenario(scenario);
    handle_ = Open("GPM1:");
    ASSERT_NE(handle_, kInvalidHandle);
    ASSERT_TRUE(Control(gpm::kSetControl, 0x8A01));
  }

  bool Control(uint32_t code, uint32_t value) { return IoControl(handle_, code, &value, 4, nullptr, 0, nullptr); }

  // Reads `reads` converter reads; samples per channel in volts and amperes.
  std::vector<std::vector<double>> ReadSignal(int reads, std::vector<Trailer>* trailers = nullptr) {
    std::vector<std::vector<double>> channels(8);
    uint8_t buffer[gpm::kReadBytes];
    for (int r = 0; r < reads; ++r) {
      uint32_t got = 0;
      EXPECT_TRUE(Read(handle_, buffer, sizeof(buffer), &got));
      EXPECT_EQ(got, gpm::kReadBytes);
      for (int n = 0; n < gpm::kFramesPerRead; ++n) {
        for (int c = 0; c < 8; ++c) {
          int16_t count;
          std::memcpy(&count, buffer + n * 16 + kPositionOf[c] * 2, 2);
          double lsb = c < 4 ? scenario_.scale.VoltsPerCount() : scenario_.scale.AmperesPerCount();
          channels[c].push_back(count * lsb);
        }
      }
      if (trailers != nullptr) {
        Trailer t;
        std::memcpy(&t.periodCounter, buffer + 1024 + 4, 4);
        std::memcpy(&t.interruptCount, buffer + 1024 + 10, 2);
        trailers->push_back(t);
      }
    }
    return channels;
  }

  Scenario scenario_;
  Handle handle_ = kInvalidHandle;
};

// DFT bin k over the first n samples: r.m.s. and angle in degrees of a sine reference.
struct Component {
  double rms;
  double phaseDeg;
};
Component Dft(const std::vector<double>& x, size_t n, int k) {
  std::complex<double> sum = 0;
  for (size_t i = 0; i < n; ++i) {
    sum += x[i] * std::polar(1.0, -2 * std::numbers::pi * k * static_cast<double>(i) / n);
  }
  double amplitude = 2 * std::abs(sum) / n;
  double phase = std::arg(sum) * 180 / std::numbers::pi + 90;
  phase = std::remainder(phase, 360.0);
  return {amplitude / std::numbers::sqrt2, phase};
}

double Rms(const std::vector<double>& x, size_t from, size_t count) {
  double sum = 0;
  for (size_t i = from; i < from + count; ++i) sum += x[i] * x[i];
  return std::sqrt(sum / count);
}

double AngleDiff(double a, double b) { return std::remainder(a - b, 360.0); }

TEST_F(SamplerTest, SignalMatchesTheScenario) {
  Scenario s;
  s.channels[kV1] = {230, 10, {{5, 4.0, 30}, {7, 2.0, -45}}, {}};
  s.channels[kV2] = {220, -110, {}, {{175, 1.0, 20}}};
  s.channels[kI1] = {5, -30, {{3, 10.0, 0}}, {}};
  s.channels[kIN] = {0.5, 60, {}, {}};
  s.scale = kFineScale;
  Start(s);
  // Ten cycles of 50 Hz: 5120 samples, bin k is k x 5 Hz.
  auto x = ReadSignal(80);
  const size_t n = 5120;
  struct Expect {
    int channel;
    int bin;
    double rms;
    double phaseDeg;
  };
  const Expect expects[] = {
      {kV1, 10, 230, 10},
      {kV1, 50, 230 * 0.04, 5 * 10 + 30},
      {kV1, 70, 230 * 0.02, 7 * 10 - 45},
      {kV2, 10, 220, -110},
      {kV2, 35, 2.2, -110 + 20},
      {kI1, 10, 5, -30},
      {kI1, 30, 0.5, -90},
      {kIN, 10, 0.5, 60},
  };
  for (const Expect& e : expects) {
    Component c = Dft(x[e.channel], n, e.bin);
    EXPECT_NEAR(c.rms, e.rms, 2e-4 * 230 + 1e-3) << "channel " << e.channel << " bin " << e.bin;
    EXPECT_NEAR(AngleDiff(c.phaseDeg, e.phaseDeg), 0, 0.05) << "channel " << e.channel << " bin " << e.bin;
  }
  // Nothing where the scenario has nothing.
  EXPECT_LT(Dft(x[kV1], n, 30).rms, 0.02);
  EXPECT_LT(Rms(x[kV3], 0, n), 1e-9);
  EXPECT_NEAR(Rms(x[kV1], 0, n), 230 * std::sqrt(1 + 0.04 * 0.04 + 0.02 * 0.02), 0.01);
}

TEST_F(SamplerTest, CountsFollowTheScale) {
  Scenario s;
  s.channels[kV1] = {220, 90, {}, {}};  // first sample at the positive peak
  s.channels[kI1] = {100, 90, {}, {}};  // beyond the converter's range
  s.scale = kFineScale;
  Start(s);
  uint8_t buffer[gpm::kReadBytes];
  uint32_t got;
  ASSERT_TRUE(Read(handle_, buffer, sizeof(buffer), &got));
  int16_t v1, i1;
  std::memcpy(&v1, buffer + 0, 2);
  std::memcpy(&i1, buffer + 2, 2);
  EXPECT_EQ(v1, std::lround(220 * std::numbers::sqrt2 / (20.0 / 65536 * 60)));
  EXPECT_EQ(i1, 32767);
  Sampler().SetScale({120, 2, 2, 1});
  ASSERT_TRUE(Read(handle_, buffer, sizeof(buffer), &got));
  ASSERT_TRUE(Read(handle_, buffer, sizeof(buffer), &got));
  ASSERT_TRUE(Read(handle_, buffer, sizeof(buffer), &got));
  ASSERT_TRUE(Read(handle_, buffer, sizeof(buffer), &got));
  ASSERT_TRUE(Read(handle_, buffer, sizeof(buffer), &got));
  ASSERT_TRUE(Read(handle_, buffer, sizeof(buffer), &got));
  ASSERT_TRUE(Read(handle_, buffer, sizeof(buffer), &got));
  // Read 8 begins at sample 512: one full cycle later, the peak again.
  ASSERT_TRUE(Read(handle_, buffer, sizeof(buffer), &got));
  std::memcpy(&v1, buffer + 0, 2);
  EXPECT_EQ(v1, std::lround(220 * std::numbers::sqrt2 / (20.0 / 65536 * 240)));
}

TEST_F(SamplerTest, FrequencyFromThePeriodCounter) {
  for (double f : {50.0, 60.0, 49.5, 45.0}) {
    Scenario s;
    s.frequency = f;
    s.channels[kV1] = {100, 0, {}, {}};
    Start(s);
    std::vector<Trailer> trailers;
    auto x = ReadSignal(80, &trailers);
    EXPECT_NEAR(gpm::kPeriodClock / (trailers.back().periodCounter + 1), f, 1e-3) << f;
    // The signal itself: the DFT over a whole number of cycles peaks at f.
    int cycles = static_cast<int>(std::lround(f * 0.1));
    size_t n = static_cast<size_t>(std::lround(cycles * kFs / f));
    EXPECT_NEAR(Dft(x[kV1], n, cycles).rms, 100, 0.05) << f;
    Close(handle_);
    handle_ = kInvalidHandle;
  }
}

TEST_F(SamplerTest, EventsStartAndEndOnTheirSample) {
  Scenario s;
  s.channels[kV1] = {200, 0, {}, {}};
  s.channels[kV2] = {200, -120, {}, {}};
  s.channels[kV3] = {200, 120, {}, {}};
  s.channels[kI3] = {5, 120, {}, {}};
  s.channels[kI1] = {5, 0, {}, {}};
  using Kind = ScenarioEvent::Kind;
  // Half cycles are 256 samples: the dip covers half cycles 50..69.
  s.events.push_back({Kind::Dip, 0.5, 0.2, 0, ChannelBit(kV1), 50, 0});
  s.events.push_back({Kind::Swell, 0.25, 0.05, 1.0, ChannelBit(kV2), 120, 0});
  s.events.push_back({Kind::OverCurrent, 0.1, 0.1, 0, ChannelBit(kI1), 200, 0});
  s.events.push_back({Kind::Interruption, 0.8, 0.1, 0, ChannelBit(kV3), 0, 0});
  s.events.push_back({Kind::PhaseLoss, 0.4, 0.05, 0, ChannelBit(kV3) | ChannelBit(kI3), 0, 0});
  s.scale = kFineScale;
  Start(s);
  auto x = ReadSignal(400);  // one second
  for (int half = 0; half < 100; ++half) {
    double t = half * 0.01;
    double v1 = Rms(x[kV1], half * 256, 256);
    double v2 = Rms(x[kV2], half * 256, 256);
    double i1 = Rms(x[kI1], half * 256, 256);
    EXPECT_NEAR(v1, t >= 0.5 && t < 0.7 ? 100 : 200, 0.05) << "half cycle " << half;
    EXPECT_NEAR(v2, t >= 0.25 && t < 0.3 ? 240 : 200, 0.05) << "half cycle " << half;
    EXPECT_NEAR(i1, t >= 0.1 && t < 0.2 ? 10 : 5, 0.01) << "half cycle " << half;
    bool lost = t >= 0.4 && t < 0.45;
    EXPECT_NEAR(Rms(x[kV3], half * 256, 256), lost || (t >= 0.8 && t < 0.9) ? 0 : 200, 0.05) << "half cycle " << half;
    EXPECT_NEAR(Rms(x[kI3], half * 256, 256), lost ? 0 : 5, 0.01) << "half cycle " << half;
  }
}

// Amplitude modulation 1 + m s(t), m = depth / 200: a sine s puts sidebands of m / 2 of the
// fundamental at f +- rate; a square s switches the envelope between 1 + m and 1 - m.
TEST_F(SamplerTest, StackedSwellsSaturateAndAnInterruptionStillSilences) {
  Scenario s;
  s.channels[kV1] = {200, 0, {}, {}};
  using Kind = ScenarioEvent::Kind;
  for (int i = 0; i < 320; ++i) s.events.push_back({Kind::Swell, 0, 1, 0, ChannelBit(kV1), 1000, 0});
  s.events.push_back({Kind::Interruption, 0.02, 0.02, 0, ChannelBit(kV1), 0, 0});
  Start(s);
  auto x = ReadSignal(20);
  const double fullScale = 32767 * s.scale.VoltsPerCount();
  for (size_t n = 0; n < x[kV1].size(); ++n) {
    const bool interrupted = n >= 512 && n < 1024;
    if (interrupted || n == 0) {  // sample 0 is sin 0
      EXPECT_EQ(x[kV1][n], 0) << n;
    } else if (n % 256 != 0) {  // at the other zero crossings a rounding residue may go either way
      EXPECT_GE(std::fabs(x[kV1][n]), fullScale) << n;
    }
  }
}

TEST_F(SamplerTest, FlickerModulatesTheEnvelope) {
  Scenario s;
  s.channels[kV1] = {100, 0, {}, {}};
  s.channels[kV2] = {100, -120, {}, {}};
  s.flicker = {Flicker::Shape::Sine, 10.0, 5.0, ChannelBit(kV1)};
  s.scale = kFineScale;
  Start(s);
  auto x = ReadSignal(400);  // one second: bins of 1 Hz
  const size_t n = 25600;
  EXPECT_NEAR(Dft(x[kV1], n, 50).rms, 100, 0.01);
  EXPECT_NEAR(Dft(x[kV1], n, 45).rms, 2.5, 0.01);
  EXPECT_NEAR(Dft(x[kV1], n, 55).rms, 2.5, 0.01);
  EXPECT_LT(Dft(x[kV2], n, 45).rms, 0.01);  // not a flicker channel
  Close(handle_);

  s.flicker.shape = Flicker::Shape::Square;
  Start(s);
  x = ReadSignal(400);
  for (int half = 0; half < 100; ++half) {  // 0.1 s high, 0.1 s low
    double expected = (half / 10) % 2 == 0 ? 105 : 95;
    EXPECT_NEAR(Rms(x[kV1], half * 256, 256), expected, 0.05) << "half cycle " << half;
  }
}

TEST_F(SamplerTest, FrequencyStepKeepsTheWaveContinuous) {
  Scenario s;
  s.channels[kV1] = {100, 0, {}, {}};
  s.events.push_back({ScenarioEvent::Kind::FrequencyStep, 0.1, 0.3, 0, 0, 100, 55});
  s.scale = kFineScale;
  Start(s);
  std::vector<Trailer> trailers;
  auto x = ReadSignal(400, &trailers);
  // Reads 0..39 lie before the step, 40..159 inside it, 160.. after it.
  EXPECT_NEAR(gpm::kPeriodClock / (trailers[30].periodCounter + 1), 50, 1e-3);
  EXPECT_NEAR(gpm::kPeriodClock / (trailers[100].periodCounter + 1), 55, 1e-3);
  EXPECT_NEAR(gpm::kPeriodClock / (trailers[200].periodCounter + 1), 50, 1e-3);
  double largestStep = 0;
  for (size_t i = 1; i < x[kV1].size(); ++i) {
    largestStep = std::max(largestStep, std::abs(x[kV1][i] - x[kV1][i - 1]));
  }
  // A sine of 141 V peak at 55 Hz moves at most 1.91 V per sample; a phase jump would not.
  EXPECT_LT(largestStep, 1.95);
}

TEST_F(SamplerTest, FastPaceAdvancesTheClock40msPerBlock) {
  Scenario s;
  Start(s);
  const ce::FileTime start = 133000000000000000ull;
  ce::EnableSimulatedClock(start);
  ReadSignal(16);
  EXPECT_EQ(ce::NowFileTime() - start, 400000u);
  ReadSignal(16 * 4);
  EXPECT_EQ(ce::NowFileTime() - start, 5 * 400000u);
  Sampler().DropReads(16);  // lost reads still took their time
  ReadSignal(16);
  EXPECT_EQ(ce::NowFileTime() - start, 7 * 400000u);
  ce::DisableSimulatedClock();
}

TEST_F(SamplerTest, InterruptCountCountsReadsAndLostReads) {
  Scenario s;
  Start(s);
  std::vector<Trailer> t;
  ReadSignal(3, &t);
  EXPECT_EQ(t[0].interruptCount, 1);
  EXPECT_EQ(t[2].interruptCount, 3);
  Sampler().DropReads(5);
  ReadSignal(1, &t);
  EXPECT_EQ(t[3].interruptCount, 9);
  EXPECT_EQ(Sampler().SamplesDelivered(), 9u * 64);
  Sampler().SetInterruptCount(65535);
  ReadSignal(2, &t);
  EXPECT_EQ(t[4].interruptCount, 65535);
  EXPECT_EQ(t[5].interruptCount, 0);
}

TEST_F(SamplerTest, ReadWaitsWhileDisabledAndCloseEndsTheWait) {
  Scenario s;
  Start(s);
  ASSERT_TRUE(Control(gpm::kSetControl, 0x8A00));
  EXPECT_FALSE(Sampler().Enabled());
  Handle h = handle_;
  auto reader = std::async(std::launch::async, [h] {
    uint8_t buffer[gpm::kReadBytes];
    uint32_t got;
    bool ok = Read(h, buffer, sizeof(buffer), &got);
    return std::make_pair(ok, LastError());
  });
  EXPECT_EQ(reader.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
  ASSERT_TRUE(Close(handle_));
  handle_ = kInvalidHandle;
  ASSERT_EQ(reader.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  auto [ok, error] = reader.get();
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, Error::Closed);
}

TEST_F(SamplerTest, EnablingReleasesAWaitingRead) {
  Scenario s;
  Start(s);
  ASSERT_TRUE(Control(gpm::kSetControl, 0));
  Handle h = handle_;
  auto reader = std::async(std::launch::async, [h] {
    uint8_t buffer[gpm::kReadBytes];
    uint32_t got;
    return Read(h, buffer, sizeof(buffer), &got);
  });
  ASSERT_TRUE(Control(gpm::kSetControl, 0x8A01));
  ASSERT_EQ(reader.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_TRUE(reader.get());
}

TEST_F(SamplerTest, RealTimePaceDeliversNoFasterThanTheConverter) {
  Scenario s;
  Start(s);
  Sampler().SetPace(SamplerPanel::Pace::RealTime);
  auto begin = std::chrono::steady_clock::now();
  ReadSignal(16);
  // The sixteenth read of a block is due 40 ms after the pace started.
  EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::microseconds(39900));
}

TEST_F(SamplerTest, ControlCodesAndRegisters) {
  Scenario s;
  Start(s);
  ASSERT_TRUE(Control(gpm::kSetMultiplier, 0x30004));
  EXPECT_EQ(Sampler().Multiplier(), 0x30004u);
  ASSERT_TRUE(Control(gpm::kClearFifo, 1));
  uint32_t index = gpm::kStatusRegister, value = 0, returned = 0;
  ASSERT_TRUE(IoControl(handle_, gpm::kReadRegister, &index, 4, &value, 4, &returned));
  EXPECT_EQ(returned, 4u);
  EXPECT_EQ(value & 1, 1u);
  index = 99;
  EXPECT_FALSE(IoControl(handle_, gpm::kReadRegister, &index, 4, &value, 4, &returned));
  EXPECT_EQ(LastError(), Error::InvalidParameter);
  EXPECT_FALSE(Control(0x220C30, 1));
  EXPECT_EQ(LastError(), Error::NotSupported);
  uint8_t small[100];
  uint32_t got;
  EXPECT_FALSE(Read(handle_, small, sizeof(small), &got));
  EXPECT_EQ(LastError(), Error::InvalidParameter);
  uint32_t word = 1;
  EXPECT_FALSE(Write(handle_, &word, 4, &got));
  EXPECT_EQ(LastError(), Error::NotSupported);
  Sampler().FailReads(1);
  uint8_t buffer[gpm::kReadBytes];
  EXPECT_FALSE(Read(handle_, buffer, sizeof(buffer), &got));
  EXPECT_EQ(LastError(), Error::DeviceFault);
  EXPECT_TRUE(Read(handle_, buffer, sizeof(buffer), &got));
}

TEST_F(SamplerTest, OpenNeedsAValidScenarioFile) {
  EXPECT_EQ(Open("GPM1:"), kInvalidHandle);
  EXPECT_EQ(LastError(), Error::DeviceFault);
  test::WriteDeviceFile("scenario.ini", "[signal]\nfrequency = 0\n");
  EXPECT_EQ(Open("GPM1:"), kInvalidHandle);
  test::WriteDeviceFile("scenario.ini", "[signal]\nfrequency = 60\n[V1]\nrms = 100\n");
  handle_ = Open("GPM1:");
  ASSERT_NE(handle_, kInvalidHandle);
  scenario_.scale = SampleScale{};
  ASSERT_TRUE(Control(gpm::kSetControl, 1));
  std::vector<Trailer> t;
  ReadSignal(1, &t);
  EXPECT_NEAR(gpm::kPeriodClock / (t[0].periodCounter + 1), 60, 1e-3);
}

}  // namespace
}  // namespace board
