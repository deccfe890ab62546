// Tarvane run end to end with statistics every minute: ST = 1 in the test's copy of the UTF-16
// configuration, no IEC 61850 channel, and this process pointed at the run's device folder, so
// that it sets the device clock and reads the statistics files as the program does.
#pragma once
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "e2e_harness.h"
#include "recording/statistics_data.h"

class MinuteStatisticsRun : public e2e::E2eTest {
 protected:
  MinuteStatisticsRun() : E2eTest({KX_TARVANE}) {}

  void SetUp() override {
    E2eTest::SetUp();
    ASSERT_TRUE(m_Folders.EditConfig("\nST=3", "\nST=1"));
    ASSERT_TRUE(m_Folders.WriteFile(m_Folders.ProgramFile("protocol.ini"), "[protocol]\r\nIEC61850=0\r\n"));
    setenv("KX_DEVICE_DIR", m_Folders.DeviceDir().c_str(), 1);
  }
  void TearDown() override {
    E2eTest::TearDown();
    unsetenv("KX_DEVICE_DIR");
  }

  // Records of the day's statistics file (YYYYMMDD); 0 without one.
  static int RecordCount(const std::string& day) {
    StatisTicsData file(0);
    if (file.Open(day) != 1) return 0;
    const int count = file.GetRecordCount();
    file.Close();
    return count;
  }
};
