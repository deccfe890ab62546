// Shared set-up of the Calvex tests: the main program's configuration and default settings.
#pragma once

#include <gtest/gtest.h>

#include "calvex.h"

namespace calvex_test {

// The configuration the main program passes: 4U4I, 25600 Hz, 5120 samples, 50 Hz.
struct MainConfig {
  pq_context_definition table[2] = {
      {{0, 1, 2, 3}, {0, 1, 2, 3}, "4U4I"},
      {{CALVEX_DEFINITION_END, 0, 0, 0}, {0, 0, 0, 0}, nullptr},
  };
  device_context_config config = {4,  4,  25600.0f,        5120, 0.02093112f, 0.0004322601f, "KX420", 50, 50,
                                  50, 35, {16, 16, 20, 0}, 50,   table};
  MainConfig() = default;
  MainConfig(const MainConfig &) = delete;
  MainConfig &operator=(const MainConfig &) = delete;
};

inline void RestoreDefaultSettings() {
  calvex_set_round_degree_method(0);
  calvex_set_harm_relative(0);
  calvex_set_thd_count(40);
  calvex_set_kfactor_method(0, 0.0f, 0.0f);
}

// Library-wide settings back to their defaults around every test.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { RestoreDefaultSettings(); }
  void TearDown() override { RestoreDefaultSettings(); }
};

// A device context built from the main program's configuration.
class DeviceTest : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    ASSERT_EQ(device_context_init(&m_Context, &m_Main.config), CALVEX_OK);
  }
  void TearDown() override {
    device_context_destroy(&m_Context);
    SettingsTest::TearDown();
  }

  MainConfig m_Main;
  device_context m_Context{};
};

}  // namespace calvex_test
