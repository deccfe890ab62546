#include "supervisor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "heartbeat_monitor.h"
#include "system_ui.h"
#include "watchdog_log.h"
#include "watchdog_test_support.h"

namespace {

constexpr uint64_t kThreshold = 2048ull << 10;

class SupervisorTest : public ::testing::Test {
 protected:
  SupervisorTest() : m_Log(CWatchdogLog::Create(m_Folders.LogPath())) {
    m_Monitor.Init();
    CSupervisor::Seams seams;
    seams.availablePhysical = [this](uint64_t* bytes) {
      ++m_MemoryReads;
      *bytes = m_Available;
      return m_MemoryReadable;
    };
    seams.findWindow = [this](const std::string& title) { return m_Windows.count(title) > 0; };
    seams.reboot = [this] { ++m_Reboots; };
    m_Supervisor = std::make_unique<CSupervisor>(m_Log.get(), &m_Monitor, kThreshold, seams);
  }

  void Crash() {
    while (m_Monitor.CountPass()) {
    }
  }
  std::string Log() { return wdtest::ReadLog(m_Folders.LogPath()); }

  wdtest::Folders m_Folders;
  std::unique_ptr<CWatchdogLog> m_Log;
  HeartbeatMonitor m_Monitor;
  uint64_t m_Available = kThreshold;
  bool m_MemoryReadable = true;
  int m_MemoryReads = 0;
  std::set<std::string> m_Windows;
  int m_Reboots = 0;
  std::unique_ptr<CSupervisor> m_Supervisor;
};

// Memory is read on every sixth call; while it stays low every further call reads it again.
TEST_F(SupervisorTest, MemoryIsLookedAtEverySixthPass) {
  struct Step {
    uint64_t available;
    int expected;
  } steps[] = {
      {0, 0},
      {0, 0},
      {0, 0},
      {0, 0},
      {0, 0},               // passes 1-5 do not look
      {kThreshold - 1, 1},  // 6th: low
      {kThreshold - 1, 1},  // stays at 5: looks again
      {kThreshold, 0},      // not below: count starts over
      {0, 0},
      {0, 0},
      {0, 0},
      {0, 0},
      {0, 0},
      {0, 1},
  };
  for (const Step& s : steps) {
    m_Available = s.available;
    EXPECT_EQ(m_Supervisor->CheckLowMemory(kThreshold), s.expected);
  }
  EXPECT_EQ(m_MemoryReads, 4);
}

TEST_F(SupervisorTest, UnreadableMemoryStatusIsNotLow) {
  m_MemoryReadable = false;
  m_Available = 0;
  for (int i = 0; i < 12; ++i) EXPECT_EQ(m_Supervisor->CheckLowMemory(kThreshold), 0);
  EXPECT_EQ(m_MemoryReads, 2);
}

TEST_F(SupervisorTest, LostHeartbeatRebootsOnEveryPassUntilReset) {
  m_Supervisor->Pass();
  EXPECT_EQ(m_Reboots, 0);
  Crash();
  m_Supervisor->Pass();
  m_Supervisor->Pass();  // the reboot returned: asked again
  EXPECT_EQ(m_Reboots, 2);
  EXPECT_EQ(wdtest::CountOf(Log(), "]ERROR: 系统崩溃,重启操作系统!\r\n"), 2u);
  m_Monitor.Reset();
  m_Supervisor->Pass();
  EXPECT_EQ(m_Reboots, 2);
}

TEST_F(SupervisorTest, LowMemoryRebootsOnTheSixthPass) {
  m_Available = kThreshold - 1;
  for (int pass = 1; pass <= 5; ++pass) m_Supervisor->Pass();
  EXPECT_EQ(m_Reboots, 0);
  m_Supervisor->Pass();
  EXPECT_EQ(m_Reboots, 1);
  EXPECT_NE(Log().find("]ERROR: 系统内存不足!\r\n"), std::string::npos);
}

// Every shown error window of the list is logged and asks for a reboot; a lost heartbeat
// comes first and alone.
TEST_F(SupervisorTest, ErrorWindowsAreSearchedInOrder) {
  m_Windows = {"Application Error", "致命的应用程序错误", "application error", "Other"};
  m_Supervisor->Pass();
  EXPECT_EQ(m_Reboots, 2);
  std::string log = Log();
  size_t first = log.find("]ERROR: 致命的应用程序错误,重启操作系统\r\n");
  size_t second = log.find("]ERROR: Application Error,重启操作系统\r\n");
  EXPECT_NE(first, std::string::npos);
  EXPECT_NE(second, std::string::npos);
  EXPECT_LT(first, second);
  EXPECT_EQ(log.find("application error"), std::string::npos);

  Crash();
  m_Supervisor->Pass();
  EXPECT_EQ(m_Reboots, 3);
  EXPECT_EQ(wdtest::CountOf(Log(), "重启操作系统"), 3u);
  EXPECT_NE(Log().find("]ERROR: 系统崩溃,重启操作系统!\r\n"), std::string::npos);
}

// The device's windows are marker files named by their titles in the run folder.
TEST(SystemUiTest, WindowMarkersFindExactTitles) {
  wdtest::Folders folders;
  std::filesystem::create_directories(WindowMarkerDir());
  wdtest::WriteBytes(WindowMarkerDir() + "程序内存不足", "");
  EXPECT_TRUE(FindTopLevelWindow("程序内存不足"));
  EXPECT_FALSE(FindTopLevelWindow("程序内存"));
  EXPECT_FALSE(FindTopLevelWindow("Application Error"));
  EXPECT_FALSE(FindTopLevelWindow("../windows"));
}

}  // namespace
