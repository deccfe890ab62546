// Rapid voltage change meter: steady state, one step, drifting changes, and the device-context step.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "calvex.h"
#include "calvex_test_support.h"

namespace {

class VoltageChangeTest : public ::testing::Test {
 protected:
  void SetUp() override { voltage_change_meter_init(&m_Meter, 100, 230.0f); }
  void Feed(float volts, int count) {
    for (int k = 0; k < count; ++k) voltage_change_meter_input(&m_Meter, volts);
  }
  voltage_change_meter m_Meter{};
};

TEST_F(VoltageChangeTest, ConstantNominalNeverChanges) {
  Feed(230.0f, 1000);
  EXPECT_EQ(m_Meter.state, 2);
  EXPECT_EQ(voltage_change_meter_dc(&m_Meter), 0.0f);
  EXPECT_EQ(voltage_change_meter_dmax(&m_Meter), 0.0f);
  EXPECT_EQ(voltage_change_meter_tmax(&m_Meter), 0.0f);
  EXPECT_EQ(voltage_change_meter_take_events(&m_Meter), 0);
}

TEST_F(VoltageChangeTest, StepOfTenVoltsIsOneEvent) {
  Feed(230.0f, 300);
  Feed(220.0f, 50);
  // Still changing: the half cycles after the one that left the band.
  EXPECT_NEAR(voltage_change_meter_tmax(&m_Meter), 0.49f, 1e-4f);
  Feed(220.0f, 150);
  EXPECT_NEAR(voltage_change_meter_dc(&m_Meter), 4.3478f, 1e-3f);
  EXPECT_NEAR(voltage_change_meter_dmax(&m_Meter), 4.3478f, 1e-3f);
  EXPECT_EQ(voltage_change_meter_tmax(&m_Meter), 0.0f);  // steady again
  EXPECT_EQ(voltage_change_meter_take_events(&m_Meter), 1);
  EXPECT_EQ(voltage_change_meter_take_events(&m_Meter), 0);
  Feed(220.0f, 100);  // end_count steady values after the change clear the results
  EXPECT_EQ(voltage_change_meter_dc(&m_Meter), 0.0f);
}

TEST_F(VoltageChangeTest, SmallStepAndDriftMakeNoEvent) {
  Feed(230.0f, 300);
  Feed(230.23f, 300);  // 0.1 %: inside the band
  EXPECT_EQ(m_Meter.steady, 1);
  float v = 220.0f;
  for (int k = 0; k < 300; ++k, v -= 0.6f)  // keeps drifting by more than 0.2 % per step
    voltage_change_meter_input(&m_Meter, v);
  EXPECT_EQ(voltage_change_meter_take_events(&m_Meter), 0);
  EXPECT_NEAR(voltage_change_meter_tmax(&m_Meter), 2.99f, 1e-3f);
}

TEST_F(VoltageChangeTest, OnlyANewNominalRestarts) {
  Feed(230.0f, 300);
  voltage_change_meter_set_nominal(&m_Meter, 230.0f);
  EXPECT_EQ(m_Meter.state, 2);
  voltage_change_meter_set_nominal(&m_Meter, 240.0f);
  EXPECT_EQ(m_Meter.state, 0);
  EXPECT_EQ(m_Meter.nominal, 240.0f);
  voltage_change_meter_init(&m_Meter, 150, 230.0f);
  EXPECT_EQ(m_Meter.window_len, 120);
  EXPECT_EQ(m_Meter.steady_count, 150);
}

class VoltageChangeDeviceTest : public calvex_test::DeviceTest {};

// The main program sets the nominal voltage before every window; a step is still reported.
TEST_F(VoltageChangeDeviceTest, StepReportedWhileNominalIsSetEveryWindow) {
  std::vector<int16_t> i(4 * 5120, 0);
  uint32_t events = 0;
  float dc = 0.0f;
  for (int w = 0; w < 40; ++w) {
    const double amplitude = (w < 20 ? 230.0 : 220.0) * 1.41421356 / m_Main.config.voltage_scale;
    std::vector<int16_t> v(4 * 5120, 0);
    for (uint32_t k = 0; k < 5120; ++k)
      v[k] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * 50 * k / 25600.0)));
    ASSERT_EQ(device_context_set_nominal_voltage(&m_Context, 230.0f), CALVEX_OK);
    ASSERT_EQ(device_context_input(&m_Context, v.data(), 4 * 5120, i.data(), 4 * 5120),
              CALVEX_WINDOW_DONE | CALVEX_VOLTAGE_CHANGE_STEP);
    if (m_Context.voltage_change[0].events != 0) dc = m_Context.voltage_change[0].dc;
    events += m_Context.voltage_change[0].events;
  }
  EXPECT_EQ(events, 1u);
  EXPECT_NEAR(dc, 4.3478f, 0.01f);
}

}  // namespace
