#include "watchdog_config.h"

#include <gtest/gtest.h>

#include "watchdog_log.h"
#include "watchdog_test_support.h"

namespace {

using wdtest::ReadLog;
using wdtest::Utf16File;
using wdtest::WriteBytes;

const std::string kComplete =
    "[LoadPath]\r\n"
    "path=/opt/kx/Tarvane\r\n"
    "pathName=Tarvane\r\n"
    "Discovery_WCEpath=/opt/kx/discovery\r\n"
    "Discovery_WCEpathName=discovery\r\n"
    "Discovery_WCEDoor=1\r\n"
    "SysLogPath=/var/log/监护.log\r\n"
    "[PhyMemony]\r\n"
    "Memony=2048\r\n";

// kComplete without the line that holds `key`.
std::string Without(const std::string& key) {
  std::string text = kComplete;
  size_t at = text.find("\n" + key + "=") + 1;
  text.erase(at, text.find('\n', at) + 1 - at);
  return text;
}

class WatchdogConfigTest : public ::testing::Test {
 protected:
  void SetUp() override { m_Log = CWatchdogLog::Create(m_Folders.LogPath()); }
  wdtest::Folders m_Folders;
  std::unique_ptr<CWatchdogLog> m_Log;
};

TEST_F(WatchdogConfigTest, ReadsEveryKeyFromUtf16AndGbkFiles) {
  std::string gbk;
  ASSERT_TRUE(ce::Utf8ToGbk(kComplete, &gbk));
  for (const std::string& bytes : {Utf16File(kComplete), gbk}) {
    WriteBytes(m_Folders.ConfigPath(), bytes);
    CWatchdogConfig config;
    uint64_t threshold = 0;
    ASSERT_EQ(ReadWatchdogConfig(m_Folders.ConfigPath(), m_Log.get(), &config), 1);
    ASSERT_EQ(ReadMemoryThreshold(m_Folders.ConfigPath(), m_Log.get(), &threshold), 1);
    EXPECT_EQ(config.path, "/opt/kx/Tarvane");
    EXPECT_EQ(config.pathName, "Tarvane");
    EXPECT_EQ(config.discoveryPath, "/opt/kx/discovery");
    EXPECT_EQ(config.discoveryName, "discovery");
    EXPECT_EQ(config.door, 1);
    EXPECT_EQ(threshold, 2097152u);
    EXPECT_EQ(ReadLogPath(m_Folders.ConfigPath()), "/var/log/监护.log");
  }
  EXPECT_EQ(ReadLog(m_Folders.LogPath()), "");
}

// Each missing key stops the reading with its own line; the file is read once per call.
TEST_F(WatchdogConfigTest, AMissingKeyIsLoggedAndFails) {
  struct Case {
    const char* key;
    const char* line;
  } cases[] = {
      {"path", "Can't get application route!"},
      {"pathName", "Can't get application route!"},
      {"Discovery_WCEpath", "Can't get application name!"},
      {"Discovery_WCEpathName", "Can't get application name!"},
      {"Discovery_WCEDoor", "Can't get application door!"},
      {"Memony", "Can't get phyMemony!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    std::filesystem::remove(m_Folders.LogPath());
    m_Log = CWatchdogLog::Create(m_Folders.LogPath());
    WriteBytes(m_Folders.ConfigPath(), Utf16File(Without(c.key)));
    CWatchdogConfig config;
    uint64_t threshold = 0;
    int ok = ReadWatchdogConfig(m_Folders.ConfigPath(), m_Log.get(), &config) &&
             ReadMemoryThreshold(m_Folders.ConfigPath(), m_Log.get(), &threshold);
    EXPECT_EQ(ok, 0);
    std::string log = ReadLog(m_Folders.LogPath());
    EXPECT_EQ(wdtest::CountOf(log, "]ERROR: "), 1u) << log;
    EXPECT_NE(log.find(std::string("]ERROR: ") + c.line + "\r\n"), std::string::npos) << log;
  }
}

TEST_F(WatchdogConfigTest, MissingFileFailsWithItsOwnLine) {
  CWatchdogConfig config;
  uint64_t threshold = 0;
  EXPECT_EQ(ReadLogPath(m_Folders.ConfigPath()), "");
  EXPECT_EQ(ReadWatchdogConfig(m_Folders.ConfigPath(), m_Log.get(), &config), 0);
  EXPECT_EQ(ReadMemoryThreshold(m_Folders.ConfigPath(), m_Log.get(), &threshold), 0);
  EXPECT_EQ(wdtest::CountOf(ReadLog(m_Folders.LogPath()), "]ERROR: Can't open the config file!\r\n"), 2u);
}

TEST_F(WatchdogConfigTest, GarbageFileFailsAtTheFirstKey) {
  const char garbage[] = "\x00\x01\xFE\x80[Load\x00Path]\npath";
  WriteBytes(m_Folders.ConfigPath(), std::string(garbage, sizeof(garbage) - 1));
  CWatchdogConfig config;
  EXPECT_EQ(ReadWatchdogConfig(m_Folders.ConfigPath(), m_Log.get(), &config), 0);
  EXPECT_NE(ReadLog(m_Folders.LogPath()).find("ERROR: Can't get application route!"), std::string::npos);
}

// Values that are no number read as 0; a negative memory threshold turns the check off.
TEST_F(WatchdogConfigTest, NumbersAsTheyParse) {
  struct Case {
    const char* door;
    long expectedDoor;
    const char* memony;
    uint64_t expectedBytes;
  } cases[] = {
      {"abc", 0, "xyz", 0},
      {"1", 1, "0", 0},
      {"2", 2, "4194304", 4294967296ull},
      {" 1", 1, "-5", 0},
  };
  for (const Case& c : cases) {
    std::string text =
        "[LoadPath]\r\npath=/a\r\npathName=a\r\nDiscovery_WCEpath=/d\r\n"
        "Discovery_WCEpathName=d\r\nDiscovery_WCEDoor=" +
        std::string(c.door) + "\r\n[PhyMemony]\r\nMemony=" + c.memony + "\r\n";
    WriteBytes(m_Folders.ConfigPath(), Utf16File(text));
    CWatchdogConfig config;
    uint64_t threshold = 1;
    ASSERT_EQ(ReadWatchdogConfig(m_Folders.ConfigPath(), m_Log.get(), &config), 1);
    ASSERT_EQ(ReadMemoryThreshold(m_Folders.ConfigPath(), m_Log.get(), &threshold), 1);
    EXPECT_EQ(config.door, c.expectedDoor) << c.door;
    EXPECT_EQ(threshold, c.expectedBytes) << c.memony;
  }
}

}  // namespace
