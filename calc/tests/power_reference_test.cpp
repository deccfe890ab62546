// Symmetrical components, window powers and the IEEE 1459 calculator against numpy
// (data/power/gen_power_reference.py): one window per case through device_context_input_ex.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "calvex.h"
#include "calvex_test_support.h"
#include "data/power/power_reference.h"

namespace {

using power_reference::Case;
using power_reference::Expected;

constexpr uint32_t kRefN = 5120;
constexpr double kRefRate = 25600.0;
constexpr float kVoltageScale = 0.02093112f;
constexpr float kCurrentScale = 0.0004322601f;

// Phase point (V 0-3) and line point (V 4-6 line-to-line, neutral 3) over the same four currents.
class PowerRig {
 public:
  explicit PowerRig(const Case &c) : m_Case(c) {
    m_Ready = device_context_init(&m_Context, &m_Config) == CALVEX_OK;
    if (!m_Ready) return;
    m_Phase = device_context_get_pq_by_name(&m_Context, "phase");
    m_Line = device_context_get_pq_by_name(&m_Context, "line");
    ieee1459_power_calculator_init(&m_Ieee);
    m_Ready = m_Phase != nullptr && m_Line != nullptr && pq_context_set_wiring_type(m_Phase, c.wiring) == CALVEX_OK &&
              pq_context_insert_calculator(m_Phase, &m_Ieee.base) == CALVEX_OK;
    m_Ieee.phase_point = m_Phase;
    m_Ieee.line_point = m_Line;
    std::vector<double> v(7 * kRefN, 0.0), i(4 * kRefN, 0.0);
    for (uint32_t k = 0; k < c.tone_count; ++k) {
      const power_reference::Tone &t = c.tones[k];
      double *x = (t.kind == 0 ? v.data() : i.data()) + static_cast<size_t>(t.channel) * kRefN;
      for (uint32_t s = 0; s < kRefN; ++s)
        x[s] += t.amplitude * std::sin(2.0 * M_PI * t.order * 50.0 * s / kRefRate + t.degrees * M_PI / 180.0);
    }
    auto quantise = [](double x) {
      return static_cast<int16_t>(std::nearbyint(std::fmax(-32768.0, std::fmin(32767.0, x))));
    };
    for (double x : v) m_Voltage.push_back(quantise(x));
    for (double x : i) m_Current.push_back(quantise(x));
  }
  ~PowerRig() {
    if (m_Ieee.base.owner != nullptr) pq_context_delete_calculator(m_Phase, &m_Ieee.base);
    ieee1459_power_calculator_destroy(&m_Ieee);
    device_context_destroy(&m_Context);
  }
  PowerRig(const PowerRig &) = delete;
  PowerRig &operator=(const PowerRig &) = delete;

  bool Run() {
    return m_Ready &&
           device_context_input_ex(&m_Context, m_Voltage.data(), 7 * kRefN, m_Current.data(), 4 * kRefN, 50.0f) > 0;
  }

  const Case &m_Case;
  pq_context_definition m_Table[3] = {
      {{0, 1, 2, 3}, {0, 1, 2, 3}, "phase"},
      {{4, 5, 6, 3}, {0, 1, 2, 3}, "line"},
      {{CALVEX_DEFINITION_END, 0, 0, 0}, {0, 0, 0, 0}, nullptr},
  };
  device_context_config m_Config = {7,  4,  25600.0f,     kRefN, kVoltageScale, kCurrentScale, "power", 50, 50,
                                    50, 35, {0, 0, 0, 0}, 50,    m_Table};
  device_context m_Context{};
  ieee1459_power_calculator m_Ieee{};
  pq_context *m_Phase = nullptr;
  pq_context *m_Line = nullptr;
  std::vector<int16_t> m_Voltage, m_Current;
  bool m_Ready = false;
};

class PowerReference : public calvex_test::SettingsTest, public ::testing::WithParamInterface<Case> {};

void ExpectAngle(float actual, double expected, const char *what) {
  if (expected < 0.0)  // direction of a vanishing component: not compared
    return;
  const double d = std::remainder(actual - expected, 360.0);
  EXPECT_LT(std::fabs(d), 0.01) << what << ": " << actual << " vs " << expected;
}

TEST_P(PowerReference, SymmetricalComponentsMatchFortescue) {
  PowerRig rig(GetParam());
  ASSERT_TRUE(rig.Run());
  const Expected &x = GetParam().expected;
  const pq_context *pq = rig.m_Phase;
  // Quantisation limits every component to about 1e-4 of the largest one.
  const double vt = 1e-4 * std::fmax(x.voltage_positive, x.voltage_negative) + 1e-5;
  const double it = 1e-4 * std::fmax(x.current_positive, x.current_negative) + 1e-5;
  EXPECT_NEAR(pq->voltage_zero_sequence, x.voltage_zero, vt);
  EXPECT_NEAR(pq->voltage_positive_sequence, x.voltage_positive, vt);
  EXPECT_NEAR(pq->voltage_negative_sequence, x.voltage_negative, vt);
  EXPECT_NEAR(pq->current_zero_sequence, x.current_zero, it);
  EXPECT_NEAR(pq->current_positive_sequence, x.current_positive, it);
  EXPECT_NEAR(pq->current_negative_sequence, x.current_negative, it);
  ExpectAngle(pq->voltage_zero_angle, x.voltage_zero_angle, "voltage zero");
  ExpectAngle(pq->voltage_positive_angle, x.voltage_positive_angle, "voltage positive");
  ExpectAngle(pq->voltage_negative_angle, x.voltage_negative_angle, "voltage negative");
  ExpectAngle(pq->current_zero_angle, x.current_zero_angle, "current zero");
  ExpectAngle(pq->current_positive_angle, x.current_positive_angle, "current positive");
  ExpectAngle(pq->current_negative_angle, x.current_negative_angle, "current negative");
  if (x.voltage_positive > x.voltage_negative) {
    EXPECT_NEAR(pq->voltage_zero_unbalance, x.voltage_zero_unbalance, 0.01);
    EXPECT_NEAR(pq->voltage_negative_unbalance, x.voltage_negative_unbalance, 0.01);
    // IEC 61000-4-30 from the three line-to-line magnitudes, an independent oracle.
    EXPECT_NEAR(pq->voltage_negative_unbalance, x.iec_negative_unbalance, 0.01);
  }
  if (x.current_positive > x.current_negative && x.current_positive > 0.0) {
    EXPECT_NEAR(pq->current_zero_unbalance, x.current_zero_unbalance, 0.01);
    EXPECT_NEAR(pq->current_negative_unbalance, x.current_negative_unbalance, 0.01);
  }
}

TEST_P(PowerReference, WindowPowersMatchDefinitions) {
  PowerRig rig(GetParam());
  ASSERT_TRUE(rig.Run());
  const Expected &x = GetParam().expected;
  const pq_context *pq = rig.m_Phase;
  for (uint32_t e = 0; e < CALVEX_ENTRY_COUNT; ++e) {
    const phase_power &w = pq->powers[e];
    SCOPED_TRACE(e);
    ASSERT_EQ(w.block_count, 1u);
    if (w.power_enabled == 0) continue;
    const double tol = 1e-4 * x.s[e] + 1e-6;
    EXPECT_NEAR(w.active_power[0], x.p[e], tol);
    EXPECT_NEAR(w.apparent_power[0], x.s[e], tol);
    EXPECT_NEAR(w.power_factor[0], x.pf[e], 1e-4);
    // Q from sqrt(S^2 - P^2): compare squares, which carry the rounding linearly.
    EXPECT_NEAR(w.reactive_power[0] * std::fabs(w.reactive_power[0]), x.q[e] * std::fabs(x.q[e]),
                4e-4 * x.s[e] * x.s[e] + 1e-6);
    EXPECT_NEAR(w.active_energy[0], x.p[e] * 5.5555556e-05, tol * 5.6e-05);
    if (w.harmonic_power_enabled != 0) {
      for (uint32_t h = 0; h < 7; ++h) EXPECT_NEAR(w.harmonic_power[h], x.hp[e][h], tol) << "order " << h + 1;
    }
  }
  if (GetParam().wiring == 7) {
    const double tol = 1e-4 * x.total_s + 1e-6;
    EXPECT_EQ(pq->total_block_count, 1u);
    EXPECT_NEAR(pq->total_active_power[0], x.total_p, tol);
    EXPECT_NEAR(pq->total_apparent_power[0], x.total_s, 2e-2 * x.total_s + 1e-6);
  }
}

TEST_P(PowerReference, Ieee1459MatchesDefinitions) {
  PowerRig rig(GetParam());
  ASSERT_TRUE(rig.Run());
  const Expected &x = GetParam().expected;
  const ieee1459_state &s = rig.m_Ieee.state;
  EXPECT_EQ(s.method, GetParam().wiring == 7 ? uint32_t{IEEE1459_FOUR_WIRE} : uint32_t{IEEE1459_SINGLE_PHASE});
  const double st = 1e-4 * x.ieee_se + 1e-6;
  EXPECT_NEAR(s.ve, x.ieee_ve, 1e-4 * x.ieee_ve);
  EXPECT_NEAR(s.ie, x.ieee_ie, 1e-4 * x.ieee_ie + 1e-6);
  EXPECT_NEAR(s.ve1, x.ieee_ve1, 1e-4 * x.ieee_ve1);
  EXPECT_NEAR(s.ie1, x.ieee_ie1, 1e-4 * x.ieee_ie1 + 1e-6);
  EXPECT_NEAR(s.se, x.ieee_se, st);
  EXPECT_NEAR(s.se1, x.ieee_se1, st);
  EXPECT_NEAR(s.sen * s.sen, x.ieee_sen * x.ieee_sen, 4e-4 * x.ieee_se * x.ieee_se + 1e-6);
  EXPECT_NEAR(s.p1pos, x.ieee_p1pos, st);
  EXPECT_NEAR(s.q1pos, x.ieee_q1pos, st);
  EXPECT_NEAR(s.pneg, x.ieee_pneg, st);
  EXPECT_NEAR(s.pzero, x.ieee_pzero, st);
  EXPECT_NEAR(s.pf, x.ieee_pf, 1e-4);
  if (std::fabs(x.ieee_p1pos) > 1e-3 * x.ieee_se) {  // a positive sequence that is not just rounding
    EXPECT_NEAR(s.pf1pos, x.ieee_pf1pos, 1e-4);
  }
  EXPECT_NEAR(s.thd_ve * s.thd_ve, x.ieee_thd_ve * x.ieee_thd_ve, 0.5);
  EXPECT_NEAR(s.thd_ie * s.thd_ie, x.ieee_thd_ie * x.ieee_thd_ie, 0.5);
  // One window of 10 cycles at 50 Hz.
  EXPECT_NEAR(s.energy_se, s.se * 0.2 / 3600.0, 1e-9 * s.se + 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Numpy, PowerReference, ::testing::ValuesIn(power_reference::kCases),
                         [](const ::testing::TestParamInfo<Case> &case_info) {
                           return std::string(case_info.param.name);
                         });

}  // namespace
