#include "watchdog_log.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "watchdog_test_support.h"

namespace {

const char kWarning[] = "[MessageBox] 告警: 不能正常打开日志文件，请检查参数是否正常！\n";

// A log above the main program's cut size keeps every byte and grows at its end.
TEST(WatchdogLogTest, AppendsToALargeFileWithoutCuttingIt) {
  wdtest::Folders folders;
  const uintmax_t earlier = (10u << 20) + 1;
  wdtest::WriteBytes(folders.LogPath(), "first\r\n");
  std::filesystem::resize_file(folders.LogPath(), earlier);
  CWatchdogLog::Create(folders.LogPath())->Log(2, "监护程序退出");
  std::string bytes = wdtest::Slurp(folders.LogPath());
  ASSERT_GT(bytes.size(), earlier);
  EXPECT_EQ(bytes.compare(0, 7, "first\r\n"), 0);
  std::string line;
  ASSERT_TRUE(ce::GbkToUtf8(bytes.substr(earlier), &line));
  EXPECT_EQ(line.substr(0, 1) + line.substr(20), "[]INFOR: 监护程序退出\r\n");
}

// A file that cannot be opened costs each line a warning box; the next line tries again.
TEST(WatchdogLogTest, UnopenableFileWarnsAndIsTriedAgain) {
  wdtest::Folders folders;
  wdtest::DebugCapture debug;
  std::string path = folders.DeviceDir() + "later/watchdog.log";
  auto log = CWatchdogLog::Create(path);
  log->Log(0, "one");
  log->Log(0, "two");
  EXPECT_EQ(debug.Text(), std::string(kWarning) + kWarning);
  std::filesystem::create_directories(folders.DeviceDir() + "later");
  log->Log(0, "three");
  EXPECT_EQ(debug.Text(), std::string(kWarning) + kWarning);
  std::string text = wdtest::ReadLog(path);
  EXPECT_EQ(text.substr(20), "]ERROR: three\r\n");
}

}  // namespace
