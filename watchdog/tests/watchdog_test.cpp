// The start-and-wait loop and the discovery rules, with stand-in programs as the guarded
// program and the discovery responder.
#include "watchdog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "heartbeat_monitor.h"
#include "process_control.h"
#include "test_process.h"
#include "watchdog_log.h"
#include "watchdog_test_support.h"

namespace {

class WatchdogLoopTest : public ::testing::Test {
 protected:
  WatchdogLoopTest() : m_Log(CWatchdogLog::Create(m_Folders.LogPath())), m_Processes(m_Log.get()) {
    m_Monitor.Init();
    m_Config.pathName = wdtest::UniqueName("guard");
    m_Config.path = m_Folders.CopyProgram(KX_FAKE_RESIDENT, m_Config.pathName);
    m_Config.discoveryName = wdtest::UniqueName("disc");
    m_Config.discoveryPath = m_Folders.CopyProgram(KX_FAKE_RESIDENT, m_Config.discoveryName);
  }
  ~WatchdogLoopTest() override { m_Processes.EndStarted(); }

  // Starts a stand-in as a process of the test (not of the watchdog).
  pid_t SpawnOwn(const std::string& path) {
    m_Spawned.push_back(std::make_unique<TestProcess>());
    EXPECT_TRUE(m_Spawned.back()->Start({path}, m_Folders.DeviceDir() + "spawned.txt"));
    return m_Spawned.back()->Pid();
  }

  static std::vector<pid_t> Running(const std::string& name) {
    std::vector<ProcessEntry> entries;
    EXPECT_TRUE(TakeProcessSnapshot(&entries));
    std::vector<pid_t> pids;
    for (const ProcessEntry& e : entries)
      if (e.exeName == name) pids.push_back(e.pid);
    return pids;
  }

  std::string Log() { return wdtest::ReadLog(m_Folders.LogPath()); }

  wdtest::Folders m_Folders;
  wdtest::DebugCapture m_Debug;
  std::unique_ptr<CWatchdogLog> m_Log;
  CProcessControl m_Processes;
  HeartbeatMonitor m_Monitor;
  CWatchdogConfig m_Config;
  std::vector<std::unique_ptr<TestProcess>> m_Spawned;
};

TEST_F(WatchdogLoopTest, SnapshotNamesProcessesByTheirProgramFile) {
  pid_t pid = SpawnOwn(m_Config.discoveryPath);
  EXPECT_EQ(Running(m_Config.discoveryName), std::vector<pid_t>{pid});
  EXPECT_EQ(m_Processes.GetProcessIdByName(m_Config.discoveryName), pid);
  EXPECT_EQ(m_Processes.FindProcessByName(m_Config.discoveryName), 1);
  EXPECT_EQ(m_Processes.GetProcessIdByName(m_Config.discoveryPath), 0);  // no path, the name
  EXPECT_EQ(m_Processes.FindProcessByName(""), 0);
}

// The starter goes on while the kernel may still be laying out the new program: it is listed
// with its device all the same (the discovery rule looks for the guarded program at once).
// Starter and program share one core, as on a small machine, so the program's exec lags.
TEST_F(WatchdogLoopTest, ProgramJustStartedIsListedAtOnce) {
  wdtest::OneCore oneCore;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    pid_t own = 0;
    int error = 0;
    ASSERT_EQ(m_Processes.Start(m_Config.path, false, &own, &error), 1);
    EXPECT_EQ(m_Processes.FindProcessByName(m_Config.pathName), 1);
    pid_t test = SpawnOwn(m_Config.discoveryPath);
    EXPECT_EQ(Running(m_Config.discoveryName), std::vector<pid_t>{test});
    m_Processes.EndStarted();
    m_Spawned.clear();
  }
}

// Door, whether the guarded program runs, discovery responders running before -> after.
TEST_F(WatchdogLoopTest, DiscoveryRestartRules) {
  struct Case {
    long door;
    bool guardedRuns;
    size_t before;
    size_t endedOfThem;  // the first ones (lowest ids)
    bool startsNew;
  } cases[] = {
      {1, true, 0, 0, true},  {1, true, 1, 1, true},   {0, true, 2, 2, false},
      {0, true, 3, 2, false}, {1, false, 2, 2, false}, {2, true, 1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("door " + std::to_string(c.door) + ", before " + std::to_string(c.before));
    CWatchdog watchdog(m_Config, m_Log.get(), &m_Processes, &m_Monitor);
    if (c.guardedRuns) {
      ASSERT_EQ(watchdog.StartGuarded(), 1);
    }
    std::vector<pid_t> old;
    for (size_t i = 0; i < c.before; ++i) old.push_back(SpawnOwn(m_Config.discoveryPath));
    std::sort(old.begin(), old.end());

    watchdog.RestartDiscovery(m_Config.discoveryPath, m_Config.pathName, m_Config.discoveryName, c.door);

    std::vector<pid_t> now = Running(m_Config.discoveryName);
    for (size_t i = 0; i < old.size(); ++i)
      EXPECT_EQ(std::count(now.begin(), now.end(), old[i]), i < c.endedOfThem ? 0 : 1) << i;
    EXPECT_EQ(now.size(), c.before - c.endedOfThem + (c.startsNew ? 1 : 0));

    m_Spawned.clear();
    m_Processes.EndStarted();
    if (c.guardedRuns) watchdog.WaitGuarded();
    m_Processes.KillProcessByName(m_Config.discoveryName);  // waits for the watchdog's own
    ASSERT_TRUE(Running(m_Config.discoveryName).empty());
  }
  EXPECT_EQ(Log().find("启动发现进程失败"), std::string::npos);
}

TEST_F(WatchdogLoopTest, NameInOtherLetterCaseIsNeitherFoundNorEnded) {
  std::string upper = m_Config.discoveryName;
  upper[0] = 'D';
  pid_t pid = SpawnOwn(m_Config.discoveryPath);
  CWatchdog watchdog(m_Config, m_Log.get(), &m_Processes, &m_Monitor);
  watchdog.RestartDiscovery(m_Config.discoveryPath, m_Config.pathName, upper, 0);
  EXPECT_EQ(Running(m_Config.discoveryName), std::vector<pid_t>{pid});
}

TEST_F(WatchdogLoopTest, DiscoveryThatCannotStartIsLogged) {
  CWatchdog watchdog(m_Config, m_Log.get(), &m_Processes, &m_Monitor);
  ASSERT_EQ(watchdog.StartGuarded(), 1);
  watchdog.RestartDiscovery(m_Folders.ProgramDir() + "missing", m_Config.pathName, m_Config.discoveryName, 1);
  EXPECT_NE(Log().find("]ERROR: 启动发现进程失败！\r\n"), std::string::npos);
  m_Processes.EndStarted();
  watchdog.WaitGuarded();
}

// The guarded program is started again each time it ends, until it cannot be started.
TEST_F(WatchdogLoopTest, RestartsTheGuardedProgramUntilItCannotStart) {
  m_Config.pathName = wdtest::UniqueName("ends");
  m_Config.path = m_Folders.CopyProgram(KX_FAKE_EXITING, m_Config.pathName);
  m_Config.door = 1;
  pid_t discovery = SpawnOwn(m_Config.discoveryPath);
  CWatchdog(m_Config, m_Log.get(), &m_Processes, &m_Monitor).Run();

  EXPECT_EQ(wdtest::CountOf(wdtest::Slurp(m_Config.path + ".starts"), "started\n"), 3u);
  std::string log = Log();
  std::string cycle = "]INFOR: 启动受监护的程序成功！\r\n";
  std::string ended = "]INFOR: 监护程序退出\r\n";
  EXPECT_EQ(wdtest::CountOf(log, cycle), 3u);
  EXPECT_EQ(wdtest::CountOf(log, ended), 3u);
  EXPECT_LT(log.find(cycle), log.find(ended));
  std::string failure = "]ERROR: 执行受监护程序失败..., 错误码为:2\r\n";
  ASSERT_NE(log.find(failure), std::string::npos) << log;
  EXPECT_EQ(log.find(failure) + failure.size(), log.size());  // the last line
  EXPECT_NE(m_Debug.Text().find("[MessageBox] 执行受监护程序失败！"), std::string::npos);
  std::vector<pid_t> left = Running(m_Config.discoveryName);
  EXPECT_EQ(std::count(left.begin(), left.end(), discovery), 0);
}

// A reboot requested by the guarded program (its exit status) starts the heartbeat limit
// afresh; any other end leaves it running.
TEST_F(WatchdogLoopTest, RebootStatusOfTheGuardedProgramResetsTheHeartbeat) {
  struct Case {
    const char* exitStatus;
    int crashedAfter;
  } cases[] = {{"86", 0}, {"0", 1}, {"1", 1}};
  for (const Case& c : cases) {
    m_Config.pathName = wdtest::UniqueName("ends");
    m_Config.path = m_Folders.CopyProgram(KX_FAKE_EXITING, m_Config.pathName);
    setenv("KX_FAKE_EXIT_STATUS", c.exitStatus, 1);
    while (m_Monitor.CountPass()) {
    }
    CWatchdog watchdog(m_Config, m_Log.get(), &m_Processes, &m_Monitor);
    ASSERT_EQ(watchdog.StartGuarded(), 1);
    watchdog.WaitGuarded();
    EXPECT_EQ(m_Monitor.IsCrashed(), c.crashedAfter) << c.exitStatus;
  }
  unsetenv("KX_FAKE_EXIT_STATUS");
}

}  // namespace
