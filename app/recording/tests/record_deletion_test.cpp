#include "recording/record_deletion.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "card_fixture.h"
#include "ce/time.h"
#include "recording/record_cleanup.h"

namespace {

namespace fs = std::filesystem;

int g_Warnings = 0;
void CountWarning(const std::string& text) {
  EXPECT_EQ(text, "comtrade文件名不符合规范，请检查！");
  ++g_Warnings;
}

// Local time is UTC here, so the expected stamps are plain Unix times.
class UtcTest : public CardTest {
 protected:
  UtcTest() {
    setenv("TZ", "UTC", 1);
    tzset();
    g_Warnings = 0;
    SetWarningBoxPort(CountWarning);
  }
  ~UtcTest() override {
    SetWarningBoxPort(nullptr);
    SetDiskFreeSpaceQuery(nullptr);
    unsetenv("TZ");
    tzset();
  }
};

TEST_F(UtcTest, ComtradeFileNamesAndDayFoldersGiveTheirTimes) {
  struct Case {
    const char* name;
    int ok;
    time_t time;
    int warnings;
  };
  const Case files[] = {
      {"KX420_PQM_41_20240101_123045_120.cfg", 1, 1704112245, 0},
      {"KX420_PQM_41_20240101_123045_120.CFG.bak", 1, 1704112245, 0},
      {"A_B_1_19000101_000000_000.cfg", 1, -2208988800, 0},
      {"KX420_PQM_41_20241301_123045_120.cfg", 0, 0, 0},  // month 13
      {"KX420_PQM_41_20240132_123045_120.cfg", 0, 0, 0},  // day 32
      {"KX420_PQM_41_20240101_243045_120.cfg", 0, 0, 0},  // hour 24
      {"KX420_PQM_41_20240101_126045_120.cfg", 0, 0, 0},  // minute 60
      {"KX420_PQM_41_18991231_235959_999.cfg", 0, 0, 0},  // before 1900
      {"KX420_PQM_41_2024x101_123045_120.cfg", 0, 0, 0},
      {"KX420_PQM_20240101_123045_120.cfg", 0, 0, 1},  // four '_'
      {"a_b_c_d_e_f.cfg", 0, 0, 1},                    // shorter than 20
      {"a_b_c_d_e_20240101.cfg_plus_more", 0, 0, 1},   // stem shorter than the stamp
  };
  for (const Case& c : files) {
    g_Warnings = 0;
    time_t t = 0;
    EXPECT_EQ(ParseComtradeFileTime(c.name, &t), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(t, c.time) << c.name;
    }
    EXPECT_EQ(g_Warnings, c.warnings) << c.name;
  }
  const Case days[] = {{"20240101", 1, 1704067200, 0}, {"19700102", 1, 86400, 0}, {"2024010", 0, 0, 0},
                       {"202401011", 0, 0, 0},         {"20240001", 0, 0, 0},     {"18991231", 0, 0, 0},
                       {"2024ab01", 0, 0, 0}};
  for (const Case& c : days) {
    time_t t = 0;
    EXPECT_EQ(ParseDayFolderName(c.name, &t), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(t, c.time) << c.name;
    }
  }
}

TEST_F(UtcTest, DailyFilesGoByCreationTimeNameLengthAndExtension) {
  const std::string soe = m_Card + "export/SOE/";
  for (const char* name :
       {"20240101.soe", "20240102.SOE", "20240101.soe.bak", "2024011.soe", "20240103.pqs", "20240104.soe/"})
    File(std::string("export/SOE/") + name);
  time_t created = 0;
  ASSERT_EQ(GetFileCreationTime(soe + "20240101.soe", &created), 1);

  EXPECT_EQ(DeleteDailyFilesCreatedBefore(soe, ".soe", created), 1);  // created at the limit: kept
  EXPECT_TRUE(Exists("export/SOE/20240101.soe"));
  EXPECT_EQ(DeleteDailyFilesCreatedBefore(soe, ".soe", created + 86400), 1);
  for (const auto& [name, kept] : std::vector<std::pair<std::string, bool>>{{"20240101.soe", false},
                                                                            {"20240102.SOE", false},
                                                                            {"20240101.soe.bak", true},
                                                                            {"2024011.soe", true},
                                                                            {"20240103.pqs", true},
                                                                            {"20240104.soe/", true}})
    EXPECT_EQ(Exists("export/SOE/" + name), kept) << name;
  EXPECT_EQ(DeleteDailyFilesCreatedBefore(m_Card + "missing/", ".soe", created + 86400), 0);
}

TEST_F(UtcTest, FilesOlderThanThirtyOneDaysOnTheDeviceClock) {
  File("export/SOE/20240101.soe");
  const std::string soe = m_Card + "export/SOE/";
  EXPECT_EQ(DelteBefore31daysSoeFile(soe, ".soe"), 1);
  EXPECT_TRUE(Exists("export/SOE/20240101.soe"));
  SYSTEMTIME later{};
  constexpr ce::FileTime kSecond = 10000000;
  ASSERT_TRUE(ce::FileTimeToSystemTime(ce::NowFileTime() + (31 * 86400 + 60) * kSecond, &later));
  ASSERT_TRUE(ce::SetSystemTime(later));
  EXPECT_EQ(DelteBefore31daysSoeFile(soe, ".soe"), 1);
  EXPECT_FALSE(Exists("export/SOE/20240101.soe"));
}

TEST_F(UtcTest, OldestDailyFileIsTheSmallestName) {
  const std::string soe = m_Card + "export/SOE/";
  for (const char* name : {"20240105.soe", "20240103.SOE", "2024010.soe", "20240101.soe.bak", "20240102.pqs"})
    File(std::string("export/SOE/") + name);
  EXPECT_EQ(DeleteOldestSoeFile(), 1);
  EXPECT_FALSE(Exists("export/SOE/20240103.SOE"));
  EXPECT_EQ(DeleteOldestDailyFile(soe, ".soe"), 1);
  EXPECT_FALSE(Exists("export/SOE/20240105.soe"));
  EXPECT_EQ(DeleteOldestSoeFile(), 0);
  for (const char* name : {"2024010.soe", "20240101.soe.bak", "20240102.pqs"})
    EXPECT_TRUE(Exists(std::string("export/SOE/") + name)) << name;
  EXPECT_EQ(DeleteOldestStatisticsFile(), 0);  // no folder
}

TEST_F(UtcTest, OldestComtradeSetOfTheOldestPastDay) {
  const std::string older = "export/COMTRADE/20240101/KX_LD_7_20240101_080000_000";
  const std::string newer = "export/COMTRADE/20240101/KX_LD_8_20240101_090000_000";
  for (const std::string& base : {older, newer})
    for (const char* ext : {".CFG", ".DAT", ".INF", ".HDR"}) File(base + ext);
  File("export/COMTRADE/20240102/KX_LD_9_20240102_080000_000.CFG");
  File("export/COMTRADE/29991231/KX_LD_1_29991231_080000_000.CFG");  // after now
  File("export/COMTRADE/2023123/KX_LD_1_20231230_080000_000.CFG");   // not a day name
  File("export/COMTRADE/20231229");                                  // a file, not a folder

  EXPECT_EQ(DeleteOldestComtradeRecord(), 1);
  for (const char* ext : {".CFG", ".DAT", ".INF", ".HDR"}) {
    EXPECT_FALSE(Exists(older + ext)) << ext;
    EXPECT_TRUE(Exists(newer + ext)) << ext;
  }
  EXPECT_TRUE(Exists("export/COMTRADE/29991231/KX_LD_1_29991231_080000_000.CFG"));
  EXPECT_TRUE(Exists("export/COMTRADE/2023123/KX_LD_1_20231230_080000_000.CFG"));
}

TEST_F(UtcTest, DayFoldersWithoutSetsAreRemovedOnlyWhenEmpty) {
  Folder("export/COMTRADE/20240101");
  File("export/COMTRADE/20240102/notes.txt");
  EXPECT_EQ(DeleteOldestComtradeRecord(), 1);
  EXPECT_FALSE(Exists("export/COMTRADE/20240101"));
  EXPECT_EQ(DeleteOldestComtradeRecord(), 0);
  EXPECT_TRUE(Exists("export/COMTRADE/20240102/notes.txt"));
  fs::remove_all(m_Card + "export/COMTRADE");
  EXPECT_EQ(DeleteOldestComtradeRecord(), 0);
}

class FreeSpaceByKindTest : public UtcTest {
 protected:
  const std::string kSoe = "export/SOE/20240101.soe";
  const std::string kStatistics = "export/Statistics/20240102.pqs";
  const std::string kComtrade = "export/COMTRADE/20240103/A_B_1_20240103_000000_000.CFG";
  const std::string kComtradeDay = "export/COMTRADE/20240103";

  FreeSpaceByKindTest() {
    for (const std::string& path : {kSoe, kStatistics, kComtrade}) File(path);
    SetDiskFreeSpaceQuery(FakeFreeSpaceQuery);
  }
};

TEST_F(FreeSpaceByKindTest, EachPassTakesTheFirstKindThatHasARecord) {
  struct Case {
    int (*pass)();
    std::vector<std::string> order;  // what each pass deletes
  };
  const Case cases[] = {
      {DeleteOldestSoeFirst, {kSoe, kStatistics, kComtrade, kComtradeDay}},
      {DeleteOldestStatisticsFirst, {kStatistics, kSoe, kComtrade, kComtradeDay}},
      {DeleteOldestComtradeFirst, {kComtrade, kComtradeDay, kStatistics, kSoe}},
  };
  for (const Case& c : cases) {
    for (const std::string& path : {kSoe, kStatistics, kComtrade}) File(path);
    for (const std::string& gone : c.order) {
      EXPECT_EQ(c.pass(), 1) << gone;
      EXPECT_FALSE(Exists(gone)) << gone;
    }
    EXPECT_EQ(c.pass(), 0);
  }
}

TEST_F(FreeSpaceByKindTest, PassesRepeatWhileSpaceIsLow) {
  g_FakeFreeBytes = kMinRecordFreeSpace;
  EXPECT_EQ(FreeSpaceByKind(2), 0);  // one pass, then the test passes
  EXPECT_FALSE(Exists(kStatistics));
  EXPECT_TRUE(Exists(kSoe));
  EXPECT_TRUE(Exists(kComtrade));

  g_FakeFreeBytes = 0;
  EXPECT_EQ(FreeSpaceByKind(4), 0);
  EXPECT_EQ(FreeSpaceByKind(0), 0);
  EXPECT_TRUE(Exists(kSoe));
  EXPECT_EQ(FreeSpaceByKind(1), 0);
  for (const std::string& path : {kSoe, kComtrade, kComtradeDay}) EXPECT_FALSE(Exists(path)) << path;
  EXPECT_TRUE(Exists("export/COMTRADE"));
}

}  // namespace
