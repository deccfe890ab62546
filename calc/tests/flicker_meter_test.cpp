// Flicker meter: decimator response, settling, classifier and Pst/Plt bookkeeping, zero channels.
#include <cmath>
#include <complex>
#include <vector>

#include <gtest/gtest.h>

#include "calvex.h"
#include "flicker_filters.h"

namespace {

constexpr float kRate = 25600.0f;
constexpr uint32_t kWindow = 5120;
constexpr float kScale = 230.0f * 1.41421356f / 20000.0f;

// 230 V 50 Hz sine, optionally sine-modulated (relative depth peak to peak), from sample `start`.
std::vector<int16_t> Window(uint64_t start, double depth, double fm = 8.8, uint32_t n = kWindow) {
  std::vector<int16_t> x(n);
  for (uint32_t k = 0; k < n; ++k) {
    const double t = static_cast<double>(start + k) / kRate;
    const double m = 1.0 + depth / 2.0 * std::sin(2.0 * M_PI * fm * t);
    x[k] = static_cast<int16_t>(std::lround(20000.0 * std::sin(2.0 * M_PI * 50.0 * t) * m));
  }
  return x;
}

class FlickerMeterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Meter = flicker_meter_create(kRate);
    ASSERT_NE(m_Meter, nullptr);
    flicker_meter_set_scale(m_Meter, kScale);
  }
  void TearDown() override {
    flicker_meter_destroy(m_Meter);
    std::free(m_Meter);
  }
  // Feeds seconds of signal in 200 ms windows with the window r.m.s. the device context would add.
  void Feed(double seconds, double depth, float rms = 230.0f) {
    for (int w = 0; w < static_cast<int>(seconds * 5.0); ++w, m_Position += kWindow) {
      flicker_meter_add_rms(m_Meter, rms);
      const std::vector<int16_t> x = Window(m_Position, depth);
      flicker_meter_input(m_Meter, x.data(), kWindow, m_Output, 80);
    }
  }

  flicker_meter *m_Meter = nullptr;
  uint64_t m_Position = 0;
  float m_Output[80] = {};
};

// Gain of the decimating low-pass at frequency f for input rate fs.
double Gain(const std::vector<float> &taps, double f, double fs) {
  std::complex<double> sum = 0.0;
  for (size_t k = 0; k < taps.size(); ++k)
    sum += static_cast<double>(taps[k]) * std::polar(1.0, -2.0 * M_PI * f / fs * static_cast<double>(k));
  return std::abs(sum);
}

TEST(FlickerDecimator, FlatPassBandAndStopBandForBothNetworks) {
  struct Row {
    double rate;
    uint32_t decimation;
    double pass_edge;  // Hz: carrier plus the flicker band
  } rows[] = {{25600.0, 64, 85.0}, {30720.0, 64, 100.0}, {12800.0, 32, 85.0}};
  for (const Row &r : rows) {
    std::vector<float> taps(calvex::decimator_length(r.decimation));
    calvex::decimator_design(taps.data(), static_cast<uint32_t>(taps.size()), r.decimation);
    const double out = r.rate / r.decimation;
    for (double f = 0.0; f <= r.pass_edge; f += 1.0)
      EXPECT_NEAR(Gain(taps, f, r.rate), 1.0, 1e-3) << r.rate << " Hz, " << f << " Hz";
    // Everything that folds onto the carrier band (15-85 Hz) or 0-35 Hz after decimation.
    for (double f = out - r.pass_edge; f <= r.rate / 2.0; f += 2.0)
      EXPECT_LT(Gain(taps, f, r.rate), 3e-4) << r.rate << " Hz, " << f << " Hz";
  }
}

// Response of a stage at f for the decimated rate, from its float coefficients.
std::complex<double> StageResponse(const iir_stage &s, double f, double rate) {
  const std::complex<double> inverse_z = std::polar(1.0, -2.0 * M_PI * f / rate);
  std::complex<double> num = 0.0, den = 0.0, power = 1.0;
  for (uint32_t j = 0; j <= s.order; ++j, power *= inverse_z) {
    num += static_cast<double>(s.b[j]) * power;
    den += (j == 0 ? 1.0 : static_cast<double>(s.a[j])) * power;
  }
  return num / den;
}

// The standard's analogue lamp-eye-brain weighting (IEC 61000-4-15 Ed. 2), frequencies in Hz.
double AnalogueWeighting(int lamp, double f) {
  const bool l120 = lamp == 120;
  const double k = l120 ? 1.6357 : 1.74802, lambda = 2 * M_PI * (l120 ? 4.167375 : 4.05981);
  const double w1 = 2 * M_PI * (l120 ? 9.077169 : 9.15494), w2 = 2 * M_PI * (l120 ? 2.939902 : 2.27979);
  const double w3 = 2 * M_PI * (l120 ? 1.394468 : 1.22535), w4 = 2 * M_PI * (l120 ? 17.31512 : 21.9);
  const std::complex<double> s(0.0, 2 * M_PI * f);
  return std::abs(k * w1 * s / (s * s + 2.0 * lambda * s + w1 * w1) * (1.0 + s / w2) /
                  ((1.0 + s / w3) * (1.0 + s / w4)));
}

// Every lamp on every network at input rates of both networks' windows and others the library
// accepts: the weighting follows the analogue model to 40 Hz, the demodulator low-pass is the
// 35 Hz (50 Hz networks) or 42 Hz (60 Hz networks) Butterworth, the smoothing a 0.3 s time constant
// and the high-pass 0.05 Hz, all at the rate the meter actually decimates to.
TEST(FlickerFilters, DesignedForTheDecimatedRate) {
  const float rates[] = {25600.0f, 30720.0f, 12800.0f, 51200.0f, 28000.0f, 6000.0f};
  for (float rate : rates)
    for (int lamp : {230, 120})
      for (int network : {50, 60}) {
        flicker_meter *m = flicker_meter_create(rate);
        ASSERT_NE(m, nullptr);
        flicker_meter_select_lamp(m, lamp, network);
        const double fd = static_cast<double>(m->sample_rate) / m->decimation;
        SCOPED_TRACE(testing::Message() << rate << " Hz, " << lamp << " V, " << network << " Hz, decimated " << fd
                                        << " Hz");
        for (double f : {0.5, 1.0, 2.0, 5.0, 8.8, 13.5, 20.0, 25.0, 30.0, 33.3, 35.0, 40.0})
          EXPECT_NEAR(std::abs(StageResponse(m->stage[2], f, fd)) / AnalogueWeighting(lamp, f), 1.0, 5e-3)
              << f << " Hz";
        const double cutoff = network == 60 ? 42.0 : 35.0;
        EXPECT_NEAR(std::abs(StageResponse(m->stage[0], cutoff, fd)), std::sqrt(0.5), 1e-3);
        EXPECT_NEAR(std::abs(StageResponse(m->stage[0], 1.0, fd)), 1.0, 1e-4);
        EXPECT_NEAR(std::abs(StageResponse(m->stage[0], 20.0, fd)), 1.0 / std::sqrt(1.0 + std::pow(20.0 / cutoff, 12)),
                    1e-3);
        EXPECT_LT(std::abs(StageResponse(m->stage[1], 2.0 * network, fd)), 0.02);
        for (double f : {0.5, 2.0, 10.0}) {
          const std::complex<double> analogue = 1.0 / std::complex<double>(1.0, 2 * M_PI * f * 0.3);
          EXPECT_NEAR(std::abs(StageResponse(m->stage[5], f, fd)), std::abs(analogue), 2e-3) << f << " Hz";
        }
        for (int s : {3, 4}) EXPECT_NEAR(std::abs(StageResponse(m->stage[s], 0.05, fd)), std::sqrt(0.5), 1e-3);
        flicker_meter_destroy(m);
        std::free(m);
      }
}

TEST_F(FlickerMeterTest, SettlesThenClassifies) {
  EXPECT_EQ(flicker_meter_samples_per_window(m_Meter), 80);
  EXPECT_EQ(flicker_meter_class_count(m_Meter), 16384);
  float pst = -1.0f;
  Feed(50.0, 0.01);
  EXPECT_EQ(m_Output[79], 0.0f);  // no gain while settling
  EXPECT_EQ(flicker_meter_pst(m_Meter, &pst, nullptr, 0), 0);
  EXPECT_EQ(pst, 0.0f);
  Feed(30.0, 0.01);
  EXPECT_EQ(m_Meter->settled, 1);
  EXPECT_GT(m_Output[79], 0.0f);
  EXPECT_EQ(flicker_meter_pst(m_Meter, &pst, nullptr, 0), 1);
  EXPECT_GT(pst, 0.5f);
}

TEST_F(FlickerMeterTest, SteadySineGivesNoFlicker) {
  float pst = -1.0f;
  Feed(120.0, 0.0);
  ASSERT_EQ(flicker_meter_pst(m_Meter, &pst, nullptr, 0), 1);
  EXPECT_LT(pst, 0.01f);
}

TEST_F(FlickerMeterTest, PstScalesWithModulationDepth) {
  float small = 0.0f, large = 0.0f;
  Feed(90.0, 0.0025);
  flicker_meter_pst(m_Meter, &small, nullptr, 0);
  Feed(30.0, 0.0025);
  flicker_meter_pst(m_Meter, &small, nullptr, 0);
  Feed(30.0, 0.0050);
  flicker_meter_pst(m_Meter, &large, nullptr, 0);
  EXPECT_NEAR(large / small, 2.0, 0.04);
}

// The filter history carries across calls: feeding in odd chunks gives the same values as windows.
TEST_F(FlickerMeterTest, ChunkingDoesNotChangeTheResult) {
  flicker_meter *other = flicker_meter_create(kRate);
  ASSERT_NE(other, nullptr);
  flicker_meter_set_scale(other, kScale);
  const uint32_t windows = 400;
  const std::vector<int16_t> x = Window(0, 0.01, 8.8, windows * kWindow);
  float out[80];
  for (uint32_t w = 0; w < windows; ++w) {
    flicker_meter_add_rms(m_Meter, 230.0f);
    flicker_meter_add_rms(other, 230.0f);
    flicker_meter_input(m_Meter, x.data() + w * kWindow, kWindow, out, 80);
  }
  for (uint32_t at = 0; at < windows * kWindow;) {
    const uint32_t n = std::min<uint32_t>(1000 + at % 7 * 333, windows * kWindow - at);
    flicker_meter_input(other, x.data() + at, n, nullptr, 0);
    at += n;
  }
  float a = 0.0f, b = 0.0f;
  EXPECT_EQ(flicker_meter_pst(m_Meter, &a, nullptr, 0), 1);
  EXPECT_EQ(flicker_meter_pst(other, &b, nullptr, 0), 1);
  EXPECT_GT(a, 0.5f);
  EXPECT_EQ(a, b);
  flicker_meter_destroy(other);
  std::free(other);
}

// A channel without voltage (neutral, absent phase): class 0, Pst 0, nothing non-finite.
TEST_F(FlickerMeterTest, ZeroChannelStaysInClassZero) {
  const std::vector<int16_t> zeros(kWindow, 0);
  for (int w = 0; w < 400; ++w) {
    flicker_meter_add_rms(m_Meter, 0.0f);
    flicker_meter_input(m_Meter, zeros.data(), kWindow, m_Output, 80);
    for (float v : m_Output) ASSERT_TRUE(std::isfinite(v));
  }
  EXPECT_EQ(m_Meter->gain, 0.0f);
  float pst = -1.0f, plt = -1.0f;
  flicker_curve_point curve[4];
  EXPECT_EQ(flicker_meter_pst(m_Meter, &pst, curve, 4), 1);
  EXPECT_EQ(pst, 0.0f);
  EXPECT_EQ(curve[0].probability, 1.0f);  // every value in class 0
  flicker_meter_plt(m_Meter, &plt);
  EXPECT_EQ(plt, 0.0f);
}

// A close without any window r.m.s. since the last one keeps the reference instead of a NaN.
TEST_F(FlickerMeterTest, PstWithoutRmsKeepsTheReference) {
  float first = 0.0f, second = 0.0f, plt = 0.0f;
  Feed(90.0, 0.005);
  flicker_meter_pst(m_Meter, nullptr, nullptr, 0);
  Feed(60.0, 0.005);
  ASSERT_EQ(flicker_meter_pst(m_Meter, &first, nullptr, 0), 2);
  for (int w = 0; w < 300; ++w, m_Position += kWindow) {
    const std::vector<int16_t> x = Window(m_Position, 0.005);
    flicker_meter_input(m_Meter, x.data(), kWindow, nullptr, 0);
  }
  const float reference = m_Meter->reference_rms;
  ASSERT_EQ(flicker_meter_pst(m_Meter, &second, nullptr, 0), 3);
  EXPECT_EQ(m_Meter->reference_rms, reference);
  EXPECT_NEAR(second, first, 0.02f * first);
  flicker_meter_plt_peek(m_Meter, &plt);
  EXPECT_TRUE(std::isfinite(plt));
  EXPECT_GT(plt, 0.0f);
}

TEST_F(FlickerMeterTest, PltOfEqualValuesAndBookkeeping) {
  float plt = -1.0f;
  flicker_meter_plt(m_Meter, &plt);
  EXPECT_EQ(plt, 0.0f);  // no Pst yet
  m_Meter->pst_count = 12;
  m_Meter->pst_cube_sum = 12.0f * 0.8f * 0.8f * 0.8f;
  flicker_meter_plt_peek(m_Meter, &plt);
  EXPECT_NEAR(plt, 0.8f, 1e-6f);
  EXPECT_EQ(m_Meter->pst_count, 12);
  // A lamp change restarts settling but keeps the collected Pst values.
  flicker_meter_select_lamp(m_Meter, 120, 60);
  EXPECT_EQ(m_Meter->pst_count, 12);
  EXPECT_EQ(m_Meter->settle_count, 0);
  EXPECT_EQ(m_Meter->decimation, 53);  // 25600 / 480
  EXPECT_EQ(flicker_meter_samples_per_window(m_Meter), 96);
  EXPECT_EQ(m_Meter->gain_constant, 1163916.625f);
  flicker_meter_plt(m_Meter, &plt);
  EXPECT_NEAR(plt, 0.8f, 1e-6f);
  EXPECT_EQ(m_Meter->pst_count, 0);
}

TEST(FlickerMeterCreate, RefusesRatesBelowOne) {
  EXPECT_EQ(flicker_meter_create(0.0f), nullptr);
  EXPECT_EQ(flicker_meter_create(NAN), nullptr);
}

}  // namespace
