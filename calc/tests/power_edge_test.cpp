// Edge cases of symmetrical components, window powers and the IEEE 1459 calculator.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "calvex.h"
#include "calvex_test_support.h"

namespace {

TEST(SymmetricalComponents, ZeroPhasorsGiveZeroAngles) {
  const float phases[3] = {0.3f, -1.0f, 2.0f}, zero[3] = {0.0f, 0.0f, 0.0f};
  float magnitude[3] = {-1, -1, -1}, angle[3] = {-1, -1, -1};
  symmetrical_components(magnitude, angle, phases, zero);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(magnitude[k], 0.0f);
    EXPECT_EQ(angle[k], 0.0f);
  }
}

TEST(SymmetricalComponents, DirectionQuadrants) {
  // Three identical phasors: all zero sequence, in the phasors' direction.
  struct Row {
    float phase;
    float degrees;
  } rows[] = {{0.5f, 28.6479f}, {-1.5707963f, 270.0f}, {3.0f, 171.8873f}, {-2.5f, 216.7606f}};
  for (const Row &r : rows) {
    const float phases[3] = {r.phase, r.phase, r.phase}, magnitudes[3] = {10.0f, 10.0f, 10.0f};
    float magnitude[3], angle[3];
    symmetrical_components(magnitude, angle, phases, magnitudes);
    EXPECT_NEAR(magnitude[0], 10.0f, 1e-5f);
    EXPECT_NEAR(magnitude[1], 0.0f, 1e-5f);
    EXPECT_NEAR(angle[0], r.degrees, 1e-3f) << r.phase;
  }
}

// A phase_power bound to hand-filled analysers and meters.
class PhasePowerTest : public calvex_test::SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    device_context_config c{};
    c.harmonic_count = c.harmonic_subgroup_count = 4;
    for (harmonic_analyzer *a : {&m_Voltage, &m_Current}) {
      a->harmonic_count = a->subgroup_count = 4;
      a->harmonic = m_Values[a == &m_Current];
      a->phase = m_Phases[a == &m_Current];
    }
    rms_meter_init(&m_VoltageMeter);
    rms_meter_init(&m_CurrentMeter);
    ASSERT_EQ(phase_power_init(&m_Power, &m_Voltage, &m_Current, &m_VoltageMeter, &m_CurrentMeter), CALVEX_OK);
  }
  void TearDown() override {
    phase_power_destroy(&m_Power);
    calvex_set_pf_method(0);
    SettingsTest::TearDown();
  }

  float m_Values[2][4] = {{100.0f, 0, 0, 0}, {2.0f, 0, 0, 0}};
  float m_Phases[2][4] = {};
  harmonic_analyzer m_Voltage{}, m_Current{};
  rms_meter m_VoltageMeter{}, m_CurrentMeter{};
  phase_power m_Power{};
};

// Rounding that lets |P| exceed S keeps the sign of P: exported power stays exported.
TEST_F(PhasePowerTest, ExportBeyondApparentPowerKeepsItsSign) {
  const std::vector<int16_t> u = {1000, -1000, 1000, -1000}, i = {-1000, 1000, -1000, 1000};
  m_VoltageMeter.scale = m_CurrentMeter.scale = 1.0f;
  m_VoltageMeter.value_count = 1;
  m_VoltageMeter.rms[0] = m_CurrentMeter.rms[0] = 999.0f;  // S slightly below |P| = 1e6
  m_Phases[1][0] = 3.1415926f;
  for (uint32_t method : {0u, 1u}) {
    calvex_set_pf_method(method);
    ASSERT_EQ(phase_power_compute(&m_Power, u.data(), i.data(), 4, 1.0f), CALVEX_OK);
    EXPECT_FLOAT_EQ(m_Power.active_power[0], -1.0e6f);
    EXPECT_EQ(m_Power.reactive_power[0], 0.0f);
    EXPECT_LT(m_Power.active_energy[0], 0.0f);
    EXPECT_FLOAT_EQ(m_Power.active_energy[0], -999.0f * 999.0f * 5.5555556e-05f);
    EXPECT_FLOAT_EQ(m_Power.power_factor[0], method == 1 ? 1.0f : -1.0f) << method;
  }
}

TEST_F(PhasePowerTest, NoApparentPowerGivesPowerFactorZero) {
  const std::vector<int16_t> zeros(8, 0);
  m_VoltageMeter.value_count = 2;
  calvex_set_pf_method(1);
  ASSERT_EQ(phase_power_compute(&m_Power, zeros.data(), zeros.data(), 8, 1.0f), CALVEX_OK);
  for (int b = 0; b < 2; ++b) {
    EXPECT_EQ(m_Power.power_factor[b], 0.0f);
    EXPECT_EQ(m_Power.apparent_power[b], 0.0f);
  }
}

TEST_F(PhasePowerTest, NoBlockSkipsTheBlockPowers) {
  const std::vector<int16_t> u(8, 100);
  m_VoltageMeter.value_count = 0;
  m_Power.active_power[0] = 7.0f;
  ASSERT_EQ(phase_power_compute(&m_Power, u.data(), u.data(), 8, 1.0f), CALVEX_OK);
  EXPECT_EQ(m_Power.block_count, 0u);
  EXPECT_EQ(m_Power.active_power[0], 7.0f);
  EXPECT_FLOAT_EQ(m_Power.harmonic_power[0], 200.0f);  // harmonic powers still follow
  EXPECT_FLOAT_EQ(m_Power.harmonic_power_ratio[0], 100.0f);
}

class PowerDeviceTest : public calvex_test::DeviceTest {};

// Window meters longer than the window: the first window completes no block.
TEST_F(PowerDeviceTest, RmsPointsBeyondTheWindowGiveNoBlocks) {
  ASSERT_EQ(device_context_set_rms_points(&m_Context, 6000), CALVEX_OK);
  std::vector<int16_t> v(4 * 5120, 1000), i(4 * 5120, 100);
  ASSERT_GT(device_context_input(&m_Context, v.data(), 4 * 5120, i.data(), 4 * 5120), 0);
  const pq_context *pq = &m_Context.pq_contexts[0];
  EXPECT_EQ(pq->powers[0].block_count, 0u);
  EXPECT_EQ(pq->total_block_count, 0u);
}

// The calculator computes nothing until both points are set, then fills its state.
TEST_F(PowerDeviceTest, Ieee1459NeedsBothPoints) {
  ieee1459_power_calculator calc;
  ieee1459_power_calculator_init(&calc);
  EXPECT_STREQ(calc.base.name, "IEEE1459");
  EXPECT_EQ(calc.base.order, 51);
  pq_context *pq = &m_Context.pq_contexts[0];
  ASSERT_EQ(pq_context_insert_calculator(pq, &calc.base), CALVEX_OK);
  EXPECT_EQ(calc.state.method, uint32_t{IEEE1459_FOUR_WIRE});  // wiring type 7
  std::vector<int16_t> v(4 * 5120), i(4 * 5120);
  for (uint32_t k = 0; k < 5120; ++k)
    for (uint32_t c = 0; c < 3; ++c) {
      const double w = 2 * M_PI * 50 * k / 25600.0 - c * 2 * M_PI / 3;
      v[c * 5120 + k] = static_cast<int16_t>(15000 * std::sin(w));
      i[c * 5120 + k] = static_cast<int16_t>(8000 * std::sin(w));
    }
  ASSERT_GT(device_context_input(&m_Context, v.data(), 4 * 5120, i.data(), 4 * 5120), 0);
  EXPECT_EQ(calc.state.se, 0.0);
  calc.phase_point = pq;
  ASSERT_GT(device_context_input(&m_Context, v.data(), 4 * 5120, i.data(), 4 * 5120), 0);
  EXPECT_EQ(calc.state.se, 0.0);
  calc.line_point = pq;
  ASSERT_GT(device_context_input(&m_Context, v.data(), 4 * 5120, i.data(), 4 * 5120), 0);
  EXPECT_GT(calc.state.se, 0.0);
  EXPECT_EQ(calc.state.energy_se, 0.0);  // no frequency from device_context_input_ex
  ASSERT_EQ(pq_context_set_wiring_type(pq, 4), CALVEX_OK);
  EXPECT_EQ(calc.state.method, uint32_t{IEEE1459_THREE_WIRE});
  ASSERT_EQ(pq_context_set_wiring_type(pq, 1), CALVEX_OK);
  EXPECT_EQ(calc.state.method, uint32_t{IEEE1459_SINGLE_PHASE});
  ASSERT_EQ(pq_context_set_wiring_type(pq, 9), CALVEX_OK);
  EXPECT_EQ(calc.state.method, uint32_t{IEEE1459_SINGLE_PHASE});  // 9 and 10 leave it
  EXPECT_EQ(pq_context_delete_calculator(pq, &calc.base), CALVEX_OK);
  ieee1459_power_calculator_destroy(&calc);
  EXPECT_EQ(calc.phase_point, nullptr);
}

TEST_F(PowerDeviceTest, SwitchedOffGroupsReadZero) {
  std::vector<int16_t> v(4 * 5120), i(4 * 5120);
  for (uint32_t k = 0; k < 5120; ++k)
    for (uint32_t c = 0; c < 3; ++c)
      v[c * 5120 + k] = i[c * 5120 + k] = static_cast<int16_t>(9000 * std::sin(2 * M_PI * 50 * k / 25600.0 + c));
  m_Context.current_symmetrical_enabled = 0;
  ASSERT_GT(device_context_input(&m_Context, v.data(), 4 * 5120, i.data(), 4 * 5120), 0);
  const pq_context *pq = &m_Context.pq_contexts[0];
  EXPECT_GT(pq->voltage_positive_sequence, 0.0f);
  EXPECT_EQ(pq->current_positive_sequence, 0.0f);
  EXPECT_EQ(pq->current_negative_unbalance, 0.0f);
  EXPECT_EQ(pq->current_zero_angle, 0.0f);
}

}  // namespace
