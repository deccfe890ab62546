// The program Sentrel as a whole, run as the device would: single instance, configuration
// errors, the loop and its log across two starts, and the end of the device's programs and of
// its heartbeat queue whenever Sentrel ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <sysexits.h>

#include <cstring>

#include "ce/ipc.h"
#include "ce/system.h"
#include "device_queues.h"
#include "system_ui.h"
#include "test_process.h"
#include "watchdog_test_support.h"

namespace {

constexpr int kSentrelEndMs = 60000;

class SentrelTest : public ::testing::Test {
 protected:
  bool StartSentrel() {
    setenv("KX_PROGRAM_DIR", m_Folders.ProgramDir().c_str(), 1);
    const bool started = m_Sentrel.Start({KX_SENTREL}, OutputPath());
    unsetenv("KX_PROGRAM_DIR");
    return started;
  }

  // Sentrel's raw wait status; a Sentrel that does not end is a failure with its output.
  int WaitSentrel() {
    int status = 0;
    if (!m_Sentrel.WaitEnd(kSentrelEndMs, &status)) {
      ADD_FAILURE() << "Sentrel did not end within 60 s; output:\n"
                    << m_Sentrel.Output() << "\nlog:\n"
                    << wdtest::Slurp(m_Folders.LogPath());
      m_Sentrel.Stop();
      return -1;
    }
    return status;
  }

  // Runs Sentrel to its end: its exit status, -1 when it did not end normally.
  int RunSentrel() {
    if (!StartSentrel()) return -1;
    const int status = WaitSentrel();
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string OutputPath() const { return m_Folders.DeviceDir() + "output.txt"; }

  // A complete config.ini; by default the guarded program ends at once (three times, then it
  // is gone) and the discovery responder cannot be started.
  void WriteConfig(const std::string& leaveOut = "", const char* guarded = KX_FAKE_EXITING,
                   const char* discovery = nullptr) {
    m_Guarded = m_Folders.CopyProgram(guarded, wdtest::UniqueName("guard"));
    const std::string discoveryName = wdtest::UniqueName("disc");
    const std::string discoveryPath =
        discovery ? m_Folders.CopyProgram(discovery, discoveryName) : m_Folders.ProgramDir() + discoveryName;
    std::string lines[] = {
        "path=" + m_Guarded,
        "pathName=" + m_Guarded.substr(m_Guarded.rfind('/') + 1),
        "Discovery_WCEpath=" + discoveryPath,
        "Discovery_WCEpathName=" + discoveryName,
        "Discovery_WCEDoor=1",
        "SysLogPath=" + m_Folders.LogPath(),
    };
    std::string text = "[LoadPath]\r\n";
    for (const std::string& line : lines)
      if (leaveOut.empty() || line.rfind(leaveOut + "=", 0) != 0) text += line + "\r\n";
    text += "[PhyMemony]\r\nMemony=0\r\n";
    wdtest::WriteBytes(m_Folders.ConfigPath(), wdtest::Utf16File(text));
  }

  int Starts() { return static_cast<int>(wdtest::CountOf(wdtest::Slurp(m_Guarded + ".starts"), "\n")); }
  std::string Log() { return wdtest::ReadLog(m_Folders.LogPath()); }
  std::vector<pid_t> DeviceProcesses() { return ::DeviceProcesses(m_Folders.DeviceDir()); }
  bool HeartbeatQueueLeft() { return QueueExists("MsgQueueTest", m_Folders.DeviceDir()); }

  void ShowErrorWindow() {
    std::filesystem::create_directories(WindowMarkerDir());
    wdtest::WriteBytes(WindowMarkerDir() + "Fatal Application Error", "");
  }

  wdtest::Folders m_Folders;
  std::string m_Guarded;
  TestProcess m_Sentrel;
};

const std::string kStarted = "]INFOR: 启动受监护的程序成功！\r\n";

TEST_F(SentrelTest, SecondInstanceEndsWithCode10AndStartsNothing) {
  WriteConfig();
  ce::NamedMutex first;
  ASSERT_EQ(first.Create("my app"), ce::NamedMutex::Result::Created);
  EXPECT_EQ(RunSentrel(), 10);
  EXPECT_EQ(Starts(), 0);
}

// Without config.ini there is no log file either: each line it cannot write is a warning box.
// Whatever starts Sentrel learns from its status that the configuration is unusable.
TEST_F(SentrelTest, MissingConfigStartsNothingAndWarns) {
  EXPECT_EQ(RunSentrel(), EX_CONFIG);
  EXPECT_NE(m_Sentrel.Output().find("[MessageBox] 告警: 不能正常打开日志文件，请检查参数是否正常！"),
            std::string::npos);
}

TEST_F(SentrelTest, MissingDoorIsLoggedAndNothingStarts) {
  WriteConfig("Discovery_WCEDoor");
  EXPECT_EQ(RunSentrel(), EX_CONFIG);
  EXPECT_EQ(Starts(), 0);
  std::string log = Log();
  EXPECT_NE(log.find("]ERROR: Can't get application door!\r\n"), std::string::npos) << log;
}

// Each run starts the guarded program until it is gone; the second run's lines follow the
// first run's in the same file.
TEST_F(SentrelTest, RunsTheLoopAndAppendsToItsLog) {
  WriteConfig();
  EXPECT_EQ(RunSentrel(), 0);
  EXPECT_EQ(Starts(), 3);
  std::string first = wdtest::Slurp(m_Folders.LogPath());
  WriteConfig();
  EXPECT_EQ(RunSentrel(), 0);
  std::string both = wdtest::Slurp(m_Folders.LogPath());
  ASSERT_EQ(both.compare(0, first.size(), first), 0);
  std::string log = Log();
  EXPECT_EQ(wdtest::CountOf(log, kStarted), 6u) << log;
  EXPECT_EQ(wdtest::CountOf(log, "执行受监护程序失败..., 错误码为:2\r\n"), 2u);
  // Every line is "[yyyy-mm-dd hh:mm:ss]LEVEL: text" and ends with CR LF.
  EXPECT_EQ(wdtest::CountOf(log, "\r\n"), wdtest::CountOf(log, "\n"));
  for (size_t at = 0; at < log.size(); at = log.find('\n', at) + 1) {
    ASSERT_GE(log.size() - at, 21u);
    EXPECT_EQ(log[at], '[');
    EXPECT_EQ(log.substr(at + 5, 1) + log.substr(at + 8, 1) + log.substr(at + 14, 1), "--:");
    EXPECT_EQ(log[at + 20], ']');
  }
  EXPECT_TRUE(DeviceProcesses().empty());
  EXPECT_FALSE(HeartbeatQueueLeft());
}

// An error window makes Sentrel ask for a reboot: the reason logged, its programs ended and
// its own exit status the reboot request.
TEST_F(SentrelTest, ErrorWindowRequestsTheReboot) {
  WriteConfig("", KX_FAKE_RESIDENT, KX_FAKE_RESIDENT);
  ShowErrorWindow();
  EXPECT_EQ(RunSentrel(), ce::kRebootExitStatus);
  std::string log = Log();
  EXPECT_NE(log.find("]ERROR: Fatal Application Error,重启操作系统\r\n"), std::string::npos) << log;
  EXPECT_TRUE(DeviceProcesses().empty());
  EXPECT_FALSE(HeartbeatQueueLeft());
}

// The guarded program ends at once, so Sentrel starts it (and a new discovery responder)
// again and again; the reboot comes in the middle of that, and still no program of the device
// is running once Sentrel has exited.
TEST_F(SentrelTest, RebootWhileProgramsAreStartingLeavesNoneRunning) {
  WriteConfig("", KX_FAKE_EXITING, KX_FAKE_RESIDENT);
  setenv("KX_FAKE_RUNS", "1000000000", 1);
  ASSERT_TRUE(StartSentrel());
  unsetenv("KX_FAKE_RUNS");
  ASSERT_TRUE(wdtest::WaitUntil([&] { return Starts() >= 20; }, kSentrelEndMs)) << m_Sentrel.Output();
  ShowErrorWindow();
  const int status = WaitSentrel();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), ce::kRebootExitStatus);
  EXPECT_EQ(DeviceProcesses(), std::vector<pid_t>{});
}

// However Sentrel is ended, no program of its device is left: a stop signal is the orderly stop
// (the programs asked to end, one log line, status 0, the heartbeat queue removed), SIGKILL
// ends them through their parent-death signal. The queue a killed Sentrel leaves does not
// stop the next start.
TEST_F(SentrelTest, EndedBySignalLeavesNoProgramRunning) {
  for (int sig : {SIGKILL, SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    WriteConfig("", KX_FAKE_RESIDENT, KX_FAKE_RESIDENT);
    ASSERT_TRUE(StartSentrel());
    ASSERT_TRUE(wdtest::WaitUntil([&] { return Log().find(kStarted) != std::string::npos; }, kSentrelEndMs));
    m_Sentrel.Signal(sig);
    const int status = WaitSentrel();
    if (sig == SIGKILL) {
      ASSERT_TRUE(WIFSIGNALED(status)) << status;
    } else {
      ASSERT_TRUE(WIFEXITED(status)) << status;
      EXPECT_EQ(WEXITSTATUS(status), 0);
      const std::string log = Log();
      EXPECT_EQ(wdtest::CountOf(
                    log, "]INFOR: Stopped by " + std::string(sigabbrev_np(sig)) + ": the programs have ended\r\n"),
                1u)
          << log;
      EXPECT_EQ(wdtest::CountOf(log, kStarted), 1u) << log;  // nothing started again
      EXPECT_FALSE(HeartbeatQueueLeft());
    }
    if (sig == SIGKILL) {
      EXPECT_TRUE(wdtest::WaitUntil([&] { return DeviceProcesses().empty(); }, kSentrelEndMs));
    } else {
      EXPECT_EQ(DeviceProcesses(), std::vector<pid_t>{});
    }
    std::filesystem::remove(m_Folders.LogPath());
  }
}

}  // namespace
