// The main program's calculation window off the nominal frequency: signals of known content
// (numpy, tests/data/gen_calc_window_signals.py) through the synchronised window and the
// calculation library, against IEC 61000-4-7 class I; the IEEE 1459 calculator on synchronised
// clean sines finds no harmonic content.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/calc_window.h"

namespace {

struct SignalComponent {
  double multiple;  // of the line frequency
  double rms;       // volts
};
#include "data/calc_window_signals.inc"

constexpr int kRaw = CCalcWindow::kRawSamples;
constexpr double kNominalVolts = 230.0;

std::vector<int16_t> LoadSignal(size_t index) {
  std::ifstream in(KX_CALC_WINDOW_SIGNALS, std::ios::binary);
  std::vector<int16_t> u(kRaw);
  in.seekg(static_cast<std::streamoff>(index * kRaw * sizeof(int16_t)));
  in.read(reinterpret_cast<char*>(u.data()), kRaw * sizeof(int16_t));
  return in ? u : std::vector<int16_t>();
}

// Class I: 5 % of the reading where the component is at least 1 % of the nominal, else 0.05 % of it.
double ClassOne(double expected) { return expected >= 0.01 * kNominalVolts ? 0.05 * expected : 0.0005 * kNominalVolts; }

// The content of harmonic order h (subgroup) and of the interharmonic range above order j.
double Expected(double lo, double hi) {
  double sum2 = 0;
  for (const SignalComponent& c : kSignalContent) {
    if (c.multiple >= lo && c.multiple < hi) sum2 += c.rms * c.rms;
  }
  return std::sqrt(sum2);
}

class CalcWindowSignal : public ::testing::TestWithParam<size_t> {};

// U1 carries the signal, U2 and U3 nothing: the three-wire conversion leaves U1 - U2 = U1 in the
// first voltage channel.
TEST_P(CalcWindowSignal, MeetsClassOne) {
  const double f = kSignalFrequencies[GetParam()];
  const uint32_t nominal = f > 55.0 ? 60 : 50;
  std::vector<int16_t> volt = LoadSignal(GetParam());
  ASSERT_EQ(volt.size(), static_cast<size_t>(kRaw));
  volt.resize(CCalcWindow::kChannels * kRaw, 0);
  const std::vector<int16_t> cur(CCalcWindow::kChannels * kRaw, 0);
  CCalcWindow window(nominal);
  ASSERT_TRUE(window.Ready());
  const pq_context* point = window.Run(volt.data(), cur.data());
  ASSERT_NE(point, nullptr);
  EXPECT_NEAR(window.Frequency(), f, 0.0003 * f);  // synchronised within 0.03 %

  const harmonic_analyzer& h = *point->voltage_harmonics[0];
  for (uint32_t order = 1; order <= 50; ++order) {
    const double expected = Expected(order - 0.01, order + 0.01);
    EXPECT_NEAR(h.subgroup[order - 1], expected, ClassOne(expected)) << "subgroup " << order;
    EXPECT_NEAR(h.harmonic[order - 1], expected, ClassOne(expected)) << "harmonic " << order;
  }
  for (uint32_t j = 0; j < 50; ++j) {
    const double expected = Expected(j + 0.01, j + 0.99);
    EXPECT_NEAR(h.interharmonic[j], expected, ClassOne(expected)) << "interharmonic " << j;
  }
  const double rms = Expected(0.0, 100.0);
  EXPECT_NEAR(point->voltage_rms[0]->rms[0], rms, 0.001 * rms);
}

INSTANTIATE_TEST_SUITE_P(LineFrequencies, CalcWindowSignal, ::testing::Range<size_t>(0, std::size(kSignalFrequencies)),
                         [](const ::testing::TestParamInfo<size_t>& case_info) {
                           const long centi = std::lround(kSignalFrequencies[case_info.param] * 100);
                           char name[48];
                           std::snprintf(name, sizeof name, "%ld_%02ldHz", centi / 100, centi % 100);
                           return std::string(name);
                         });

// Balanced clean sines, 230 V and 5 A lagging 30 degrees, in counts of the main program's scales.
void BalancedSines(double f, std::vector<int16_t>* volt, std::vector<int16_t>* cur) {
  volt->assign(CCalcWindow::kChannels * kRaw, 0);
  cur->assign(CCalcWindow::kChannels * kRaw, 0);
  for (int p = 0; p < 3; ++p) {
    for (int n = 0; n < kRaw; ++n) {
      const double w = 2 * M_PI * f * n / CCalcWindow::kRate - p * 2 * M_PI / 3;
      (*volt)[p * kRaw + n] = static_cast<int16_t>(std::lround(230 * M_SQRT2 * std::sin(w) / 0.02093112));
      (*cur)[p * kRaw + n] = static_cast<int16_t>(std::lround(5 * M_SQRT2 * std::sin(w - M_PI / 6) / 0.0004322601));
    }
  }
}

TEST(CalcWindowIeee1459, CleanSinesHaveNoHarmonicTermsOffNominal) {
  for (const uint32_t nominal : {50u, 60u}) {
    CCalcWindow window(nominal);
    ASSERT_TRUE(window.Ready());
    pq_context* point = &window.Context()->pq_contexts[0];
    ieee1459_power_calculator ieee{};
    ieee1459_power_calculator_init(&ieee);
    ieee.phase_point = ieee.line_point = point;
    ASSERT_EQ(pq_context_insert_calculator(point, &ieee.base), CALVEX_OK);
    for (double f = 0.85 * nominal; f <= 1.15 * nominal + 1e-9; f += 0.025 * nominal) {
      SCOPED_TRACE(testing::Message() << nominal << " Hz network at " << f << " Hz");
      std::vector<int16_t> volt, cur;
      BalancedSines(f, &volt, &cur);
      window.Run(volt.data(), cur.data());
      const ieee1459_state& s = ieee.state;
      EXPECT_NEAR(s.frequency, f, 1e-3 * f);
      EXPECT_GT(s.se1, 1000.0);
      // The floor is the single precision of the r.m.s. and fundamental values the calculator
      // takes the square root of the difference of squares of (about 0.05 %).
      EXPECT_LT(s.thd_ve, 0.1);  // percent
      EXPECT_LT(s.thd_ie, 0.1);
      EXPECT_LT(s.sen, 1e-3 * s.se1);
      EXPECT_LT(s.seh, 1e-6 * s.se1);
      EXPECT_NEAR(s.se, s.se1, 1e-4 * s.se1);
    }
    pq_context_delete_calculator(point, &ieee.base);
    ieee1459_power_calculator_destroy(&ieee);
  }
}

// Without a phase voltage to follow, the window is the nominal cycles.
TEST(CalcWindowFrequency, NominalWithoutVoltage) {
  const std::vector<int16_t> zero(CCalcWindow::kChannels * kRaw, 0);
  CCalcWindow window(60);
  ASSERT_TRUE(window.Ready());
  ASSERT_NE(window.Run(zero.data(), zero.data()), nullptr);
  EXPECT_EQ(window.Frequency(), 60.0F);
  EXPECT_EQ(window.Context()->voltage_fft[0].length, 6144u);
}

}  // namespace
