#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "temp_folder.h"
#include "test_process.h"
#include "watchdog_config.h"
#include "watchdog_log.h"

namespace {

namespace fs = std::filesystem;

class WatchdogConfigFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Root = MakeTempFolder("kxwdcfg-");
    m_ProgramDir = m_Root / "program dir";
    m_DeviceDir = m_Root / "device";
    fs::create_directory(m_ProgramDir);
  }
  void TearDown() override { fs::remove_all(m_Root); }

  // Runs the layout step; its exit status.
  int Write(const std::vector<std::string>& args) {
    std::vector<std::string> argv{KX_WRITE_WATCHDOG_CONFIG};
    argv.insert(argv.end(), args.begin(), args.end());
    TestProcess step;
    EXPECT_TRUE(step.Start(argv, (m_Root / "step.out").string()));
    int status = -1;
    EXPECT_TRUE(step.WaitEnd(30000, &status));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path m_Root, m_ProgramDir, m_DeviceDir;
};

TEST_F(WatchdogConfigFileTest, WatchdogReadsTheWrittenLayout) {
  ASSERT_EQ(Write({m_ProgramDir.string(), m_DeviceDir.string()}), 0);
  const std::string ini = (m_ProgramDir / "config.ini").string();
  std::ifstream file(ini, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), {}};
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(bytes.substr(0, 4), std::string("\xFF\xFE[\0", 4));  // UTF-16LE with its mark

  const std::string logPath = ReadLogPath(ini);
  EXPECT_EQ(logPath, (m_DeviceDir / "Storage Card" / "Sentrel.log").string());
  auto log = CWatchdogLog::Create(logPath);
  ASSERT_NE(log, nullptr);

  CWatchdogConfig config;
  ASSERT_EQ(ReadWatchdogConfig(ini, log.get(), &config), 1);
  EXPECT_EQ(config.path, (m_ProgramDir / "Tarvane").string());
  EXPECT_EQ(config.pathName, "Tarvane");
  EXPECT_EQ(config.discoveryPath, (m_ProgramDir / "discovery").string());
  EXPECT_EQ(config.discoveryName, "discovery");
  EXPECT_EQ(config.door, 1);
  uint64_t threshold = 0;
  ASSERT_EQ(ReadMemoryThreshold(ini, log.get(), &threshold), 1);
  EXPECT_EQ(threshold, 2048u * 1024u);

  log->Log(CSysLog::kError, "written");
  EXPECT_TRUE(fs::exists(logPath));
}

TEST_F(WatchdogConfigFileTest, RelativePathsBecomeAbsolute) {
  const fs::path before = fs::current_path();
  fs::current_path(m_Root);
  const int status = Write({"program dir", "device"});
  fs::current_path(before);
  ASSERT_EQ(status, 0);
  CWatchdogConfig config;
  auto log = CWatchdogLog::Create((m_Root / "wd.log").string());
  ASSERT_EQ(ReadWatchdogConfig((m_ProgramDir / "config.ini").string(), log.get(), &config), 1);
  EXPECT_EQ(config.path, (m_ProgramDir / "Tarvane").string());
}

TEST_F(WatchdogConfigFileTest, BadArgumentsWriteNothing) {
  const std::vector<std::string> bad[] = {
      {},
      {m_ProgramDir.string()},
      {(m_Root / "missing").string(), m_DeviceDir.string()},
      {m_ProgramDir.string(), m_DeviceDir.string() + "\nSysLogPath=/x"},
  };
  for (const auto& args : bad) {
    EXPECT_NE(Write(args), 0) << args.size();
    EXPECT_FALSE(fs::exists(m_ProgramDir / "config.ini"));
  }
}

}  // namespace
