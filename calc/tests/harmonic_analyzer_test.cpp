// Harmonic analysis details that the numpy reference does not reach: bin phases near the axis,
// rounding and wrapping of angles, the THD order count, the reference without a linked meter,
// and the K-factor formulas.
#include <cmath>
#include <vector>

#include "calvex_test_support.h"
#include "channel_fft.h"
#include "k_factor.h"

namespace {

using calvex_test::MainConfig;
using calvex_test::SettingsTest;

// A transform of the main configuration whose spectrum the test writes directly.
class Spectrum : public SettingsTest {
 protected:
  // The base set-up runs first and its tear-down last. The scale is forced to 1 so that the values
  // written to the bins count as they stand. A failed ASSERT here keeps the test body from
  // running.
  void SetUp() override {
    SettingsTest::SetUp();
    ASSERT_EQ(calvex::channel_fft_setup(&m_Fft, &m_Main.config), CALVEX_OK);
    m_Fft.scale = 1.0f;
    ASSERT_EQ(harmonic_analyzer_init(&m_Analyzer, &m_Main.config), CALVEX_OK);
  }
  void TearDown() override {
    harmonic_analyzer_destroy(&m_Analyzer);
    calvex::channel_fft_destroy(&m_Fft);
    SettingsTest::TearDown();
  }
  // Order h with r.m.s. value `rms` (bin value for an unnormalised transform).
  void SetOrder(uint32_t h, float rms) { m_Fft.output[h * 10] = {0.0f, -rms / std::sqrt(2.0f) * 5120.0f}; }

  MainConfig m_Main;
  channel_fft m_Fft{};
  harmonic_analyzer m_Analyzer{};
};

// Off the axis, the expected phase is the angle of the bin plus a quarter turn, not wrapped: (-7,
// 3) gives -0.405 + 4.712 = 4.307, and (-7, -3) gives -1.166. On the axis it is exactly pi or 0 by
// the sign of the imaginary part. The tolerance matters for (0.00001, 2): plain arctangent would
// miss pi by 5e-6 and fail.
TEST_F(Spectrum, PhaseOfBinsNearTheImaginaryAxis) {
  struct Case {
    float re, im;
    double phase;
  };
  const Case cases[] = {
      {-5.0f, 3.0f, M_PI},  // the band up to -6.0 counts as on the axis
      {-5.0f, -3.0f, 0.0},
      {-7.0f, 3.0f, std::atan(3.0 / -7.0) + M_PI + M_PI / 2},
      {-7.0f, -3.0f, std::atan(-3.0 / -7.0) - M_PI + M_PI / 2},
      {0.00001f, 2.0f, M_PI},
      {4.0f, 3.0f, std::atan(0.75) + M_PI / 2},
  };
  for (const Case &c : cases) {
    m_Fft.output[10] = {c.re, c.im};
    float phase = 0.0f;
    calvex::channel_fft_bin_power_phase(&m_Fft, 10, &phase);
    EXPECT_NEAR(phase, c.phase, 1e-6) << c.re << " " << c.im;
  }
}

TEST_F(Spectrum, ThdCountSelectsOrders) {
  SetOrder(1, 100.0f);
  SetOrder(3, 4.0f);
  SetOrder(45, 3.0f);
  struct Case {
    uint32_t count;
    float thd;
  };
  // Orders 3 and 45 are 4 % and 3 % of the fundamental. A count of 40 or 3 includes order 3 alone,
  // 1 leaves no harmonic, and 0 or a count beyond the analysed orders takes them all: sqrt(16 + 9)
  // = 5.
  const Case cases[] = {{40, 4.0f}, {0, 5.0f}, {1, 0.0f}, {3, 4.0f}, {1000, 5.0f}};
  for (const Case &c : cases) {
    calvex_set_thd_count(c.count);
    // The same analyzer is reused, so each pass must start its sums afresh; a remainder from count
    // 0 would show in the zero expected for count 1.
    harmonic_analyzer_compute(&m_Fft, &m_Analyzer);
    EXPECT_NEAR(m_Analyzer.thd, c.thd, 1e-4) << c.count;
  }
  EXPECT_NEAR(m_Analyzer.subgroup[0], 100.0f, 1e-3);
  EXPECT_NEAR(m_Analyzer.harmonic_total, 5.0f, 1e-4);
  EXPECT_NEAR(m_Analyzer.odd_distortion, 5.0f, 1e-4);
  EXPECT_EQ(m_Analyzer.even_distortion, 0.0f);
  // The fundamental is written on the negative imaginary axis, at -90 degrees, and the added
  // quarter turn brings it to 0.
  EXPECT_NEAR(m_Analyzer.phase[0], 0.0f, 1e-6);
}

TEST_F(Spectrum, AnalysisBeyondTheTransformIsRefused) {
  SetOrder(1, 100.0f);
  // A THD cannot be negative, so finding -1 afterwards proves that the refused call wrote nothing
  // to it.
  m_Analyzer.thd = -1.0f;
  m_Fft.length = 1000;  // order 50 needs bin 501 of 501
  harmonic_analyzer_compute(&m_Fft, &m_Analyzer);
  EXPECT_EQ(m_Analyzer.thd, -1.0f);
  EXPECT_EQ(m_Analyzer.subgroup[0], 0.0f);
}

TEST_F(Spectrum, NoSignalGivesZeroPercentages) {
  calvex_set_harm_relative(1);  // no linked meter: the fundamental subgroup is the reference
  harmonic_analyzer_compute(&m_Fft, &m_Analyzer);
  // With a zero reference the ratios must come out as 0; a NaN from 0 / 0 would fail these
  // comparisons.
  EXPECT_EQ(m_Analyzer.thd, 0.0f);
  EXPECT_EQ(m_Analyzer.dc_ratio, 0.0f);
  EXPECT_EQ(m_Analyzer.subgroup_ratio[0], 0.0f);
  EXPECT_EQ(m_Analyzer.harmonic_ratio[0], 0.0f);

  SetOrder(1, 10.0f);
  SetOrder(2, 1.0f);
  harmonic_analyzer_compute(&m_Fft, &m_Analyzer);
  EXPECT_NEAR(m_Analyzer.thd, 10.0f, 1e-4);
  EXPECT_NEAR(m_Analyzer.even_distortion, 10.0f, 1e-4);
}

TEST(PhaseStep, RelativeDegreesRoundedAndWrapped) {
  // The setters take no object, so a setting outlasts the test that makes it. Defaults are
  // restored on entry and again at the end.
  calvex_test::RestoreDefaultSettings();
  float phases[3] = {static_cast<float>(20 * M_PI / 180), 0.0f, static_cast<float>(30 * M_PI / 180)};
  harmonic_analyzer a{};
  a.harmonic_count = 3;
  a.phase = phases;
  // Each order h is turned back by h times the fundamental's phase: order 1 becomes 20 - 20 = 0
  // degrees, order 3 becomes 30 - 3 * 20 = -30, which method 0 wraps to 330.
  harmonic_phase_relative(&a, phases[0]);
  harmonic_phase_degrees(&a);
  // Copied before the wrap, so that method 1 starts from the same unwrapped degrees.
  float method1[3] = {phases[0], phases[1], phases[2]};
  harmonic_phase_round_wrap(&a, 3);
  EXPECT_FLOAT_EQ(phases[0], 0.0f);
  EXPECT_NEAR(phases[2], 330.0f, 1e-4);
  calvex_set_round_degree_method(1);
  angles_round_wrap(method1, 3, 3);
  EXPECT_NEAR(method1[2], -30.0f, 1e-4);
  calvex_test::RestoreDefaultSettings();
}

TEST(PhaseStep, RoundingAndWrapWindows) {
  struct Case {
    uint32_t method;
    float in;
    uint32_t decimals;
    float out;
  };
  // Rounding comes before wrapping: 359.9996 rounds to 360.000 and then becomes 0, and 725.5
  // rounds to 726 and becomes 6. The windows exclude their upper end, so 180 turns into -180 under
  // method 1. An expected NAN means that only the range is checked.
  const Case cases[] = {
      {0, 359.9996f, 3, 0.0f},     {0, 360.0f, 3, 0.0f},    {0, -0.25f, 2, 359.75f}, {0, 725.5f, 0, 6.0f},
      {1, -180.0f, 3, -180.0f},    {1, 180.0f, 3, -180.0f}, {1, 190.0f, 1, -170.0f}, {2, -90.0f, 3, 270.0f},
      {0, 12.34567f, 4, 12.3457f}, {0, INFINITY, 3, 0.0f},  {0, 3.0e30f, 3, NAN},
  };
  for (const Case &c : cases) {
    calvex_test::RestoreDefaultSettings();
    calvex_set_round_degree_method(c.method);
    float v = c.in;
    angles_round_wrap(&v, 1, c.decimals);
    // Comparisons with NaN are false, so these two lines also reject a NaN result.
    EXPECT_GE(v, c.method == 1 ? -180.0f : 0.0f);
    EXPECT_LT(v, c.method == 1 ? 180.0f : 360.0f);
    if (!std::isnan(c.out)) {
      EXPECT_NEAR(v, c.out, 1e-3) << c.method << " " << c.in;
    }
  }
  calvex_test::RestoreDefaultSettings();
  calvex_set_round_degree_method(1);
  calvex_set_round_degree_method(3);  // ignored: method 1 stays
  float v = 200.0f;
  angles_round_wrap(&v, 1, 0);
  EXPECT_FLOAT_EQ(v, -160.0f);
  calvex_test::RestoreDefaultSettings();
}

TEST(KFactor, BothMethodsAndIgnoredSettings) {
  calvex_test::RestoreDefaultSettings();
  std::vector<float> a(50, 0.0f);
  EXPECT_EQ(calvex::k_factor(a.data(), 50, 1.0f), 0.0f);
  a[0] = 1.0f;
  EXPECT_FLOAT_EQ(calvex::k_factor(a.data(), 50, 1.0f), 1.0f);
  // Index 2 is order 3: (1 * 1 + 1 * 9) / (1 + 1) = 5.
  a[2] = 1.0f;
  EXPECT_FLOAT_EQ(calvex::k_factor(a.data(), 50, 1.0f), 5.0f);

  calvex_set_kfactor_method(1, 0.0f, 0.0f);
  EXPECT_FLOAT_EQ(calvex::k_factor(a.data(), 50, 1.0f), 1.0f);  // e = 0
  calvex_set_kfactor_method(1, 0.1f, 1.7f);
  std::fill(a.begin(), a.end(), 0.0f);
  a[0] = 10.0f;
  // With e = 0.1 and a fundamental equal to the total current passed in, this is about 1.0445.
  const float only_fundamental = static_cast<float>(std::sqrt(1.0 + 0.1 / 1.1));
  EXPECT_NEAR(calvex::k_factor(a.data(), 50, 10.0f), only_fundamental, 1e-6);
  a[1] = 5.0f;  // even orders take no part
  EXPECT_NEAR(calvex::k_factor(a.data(), 50, 10.0f), only_fundamental, 1e-6);
  EXPECT_EQ(calvex::k_factor(a.data(), 50, 0.0f), 0.0f);  // no current: no factor

  // Unknown methods must leave e and q alone as well; an e of 5 taken over here would change the
  // factor.
  calvex_set_kfactor_method(2, 5.0f, 5.0f);
  calvex_set_kfactor_method(-1, 5.0f, 5.0f);
  EXPECT_NEAR(calvex::k_factor(a.data(), 50, 10.0f), only_fundamental, 1e-6);
  calvex_test::RestoreDefaultSettings();
}

}  // namespace
