// The program Sentrel as a whole, run as the device would: single instance, configuration
// errors, the loop and its log across two starts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ce/ipc.h"
#include "ce/system.h"
#include "system_ui.h"
#include "watchdog_test_support.h"

extern char** environ;

namespace {

class SentrelTest : public ::testing::Test {
 protected:
  // Runs Sentrel with the test's program and device folders; its exit status, -1 when it did
  // not end normally.
  int RunSentrel() {
    setenv("KX_PROGRAM_DIR", m_Folders.ProgramDir().c_str(), 1);
    char* argv[] = {const_cast<char*>(KX_SENTREL), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, StderrPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, KX_SENTREL, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    unsetenv("KX_PROGRAM_DIR");
    if (rc != 0) return -1;
    // Bounded: a Sentrel that does not end is a failure with its output, not a hung test.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    pollfd ended{pidfd, POLLIN, 0};
    if (pidfd >= 0 && ::poll(&ended, 1, 60000) == 0) {
      ::kill(pid, SIGKILL);
      ADD_FAILURE() << "Sentrel did not end within 60 s; stderr:\n" << wdtest::Slurp(StderrPath())
                    << "\nlog:\n" << wdtest::Slurp(m_Folders.LogPath());
    }
    if (pidfd >= 0) ::close(pidfd);
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    if (!WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }

  std::string StderrPath() const { return m_Folders.DeviceDir() + "stderr.txt"; }

  // A complete config.ini; by default the guarded program ends at once (three times, then it
  // is gone).
  void WriteConfig(const std::string& leaveOut = "", const char* guarded = KX_FAKE_EXITING) {
    m_Guarded = m_Folders.CopyProgram(guarded, wdtest::UniqueName("guard"));
    std::string lines[] = {
        "path=" + m_Guarded,
        "pathName=" + m_Guarded.substr(m_Guarded.rfind('/') + 1),
        "Discovery_WCEpath=" + m_Folders.ProgramDir() + "nodisc",
        "Discovery_WCEpathName=nodisc",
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

  wdtest::Folders m_Folders;
  std::string m_Guarded;
};

TEST_F(SentrelTest, SecondInstanceEndsWithCode10AndStartsNothing) {
  WriteConfig();
  ce::NamedMutex first;
  ASSERT_EQ(first.Create("my app"), ce::NamedMutex::Result::Created);
  EXPECT_EQ(RunSentrel(), 10);
  EXPECT_EQ(Starts(), 0);
}

// Without config.ini there is no log file either: each line it cannot write is a warning box.
TEST_F(SentrelTest, MissingConfigStartsNothingAndWarns) {
  EXPECT_EQ(RunSentrel(), 0);
  EXPECT_NE(wdtest::Slurp(StderrPath()).find("[MessageBox] 告警: 不能正常打开日志文件，请检查参数是否正常！"),
            std::string::npos);
}

TEST_F(SentrelTest, MissingDoorIsLoggedAndNothingStarts) {
  WriteConfig("Discovery_WCEDoor");
  EXPECT_EQ(RunSentrel(), 0);
  EXPECT_EQ(Starts(), 0);
  std::string log = wdtest::ReadLog(m_Folders.LogPath());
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
  std::string log = wdtest::ReadLog(m_Folders.LogPath());
  EXPECT_EQ(wdtest::CountOf(log, "]INFOR: 启动受监护的程序成功！\r\n"), 6u) << log;
  EXPECT_EQ(wdtest::CountOf(log, "执行受监护程序失败..., 错误码为:2\r\n"), 2u);
  // Every line is "[yyyy-mm-dd hh:mm:ss]LEVEL: text" and ends with CR LF.
  EXPECT_EQ(wdtest::CountOf(log, "\r\n"), wdtest::CountOf(log, "\n"));
  for (size_t at = 0; at < log.size(); at = log.find('\n', at) + 1) {
    ASSERT_GE(log.size() - at, 21u);
    EXPECT_EQ(log[at], '[');
    EXPECT_EQ(log.substr(at + 5, 1) + log.substr(at + 8, 1) + log.substr(at + 14, 1), "--:");
    EXPECT_EQ(log[at + 20], ']');
  }
}

// An error window makes Sentrel ask for a reboot: the reason logged, its programs ended and
// its own exit status the reboot request.
TEST_F(SentrelTest, ErrorWindowRequestsTheReboot) {
  WriteConfig("", KX_FAKE_RESIDENT);
  std::filesystem::create_directories(WindowMarkerDir());
  wdtest::WriteBytes(WindowMarkerDir() + "Fatal Application Error", "");
  EXPECT_EQ(RunSentrel(), ce::kRebootExitStatus);
  std::string log = wdtest::ReadLog(m_Folders.LogPath());
  EXPECT_NE(log.find("]ERROR: Fatal Application Error,重启操作系统\r\n"), std::string::npos) << log;
}

}  // namespace
