#include "recording/record_cleanup.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <limits>
#include <semaphore>
#include <vector>

#include "card_fixture.h"
#include "ce/debug.h"
#include "foundation/guid_lock_mgr.h"
#include "recording/record_files.h"
#include "recording/soe_data.h"

namespace {

namespace fs = std::filesystem;
constexpr uint32_t kWaitMs = 10000;

bool FailingQuery(const std::string&, ce::DiskSpace*) {
  errno = EIO;
  return false;
}

// A card that reports its size needs a quarter of it free when it is smaller than 800 MiB.
TEST(FreeSpaceTest, TwoHundredMebibytesOrAQuarterOfASmallCardAreEnough) {
  constexpr uint64_t kMiB = 1048576;
  struct Case {
    uint64_t free;
    uint64_t card;  // 0: no size reported
    int expected;
  };
  const Case cases[] = {
      {209715200, 0, 1},
      {209715199, 0, 0},
      {0, 0, 0},
      {209715200, 32768 * kMiB, 1},
      {209715199, 32768 * kMiB, 0},
      {209715200, 800 * kMiB, 1},
      {209715199, 800 * kMiB, 0},
      {209453056, 799 * kMiB, 1},
      {209453055, 799 * kMiB, 0},
      {5242880, 20 * kMiB, 1},
      {5242879, 20 * kMiB, 0},
      {std::numeric_limits<uint64_t>::max(), 0, 1},  // space is back for the next test
  };
  SetDiskFreeSpaceQuery(FakeFreeSpaceQuery);
  for (const Case& c : cases) {
    g_FakeFreeBytes = c.free;
    g_FakeCardBytes = c.card;
    EXPECT_EQ(CheckDiskFreeSpace(), c.expected) << c.free << " of " << c.card;
  }
  g_FakeCardBytes = 0;
  SetDiskFreeSpaceQuery(FailingQuery);
  EXPECT_EQ(CheckDiskFreeSpace(), 0);
  SetDiskFreeSpaceQuery(nullptr);
}

TEST(FreeSpaceTest, LowSpaceIsTracedOnceUntilSpaceIsBack) {
  std::vector<std::string> traced;
  ce::SetDebugSink([&traced](std::string_view text) {
    if (text.find("Low Disk Space") != std::string_view::npos) traced.emplace_back(text);
  });
  SetDiskFreeSpaceQuery(FakeFreeSpaceQuery);
  // Space back first: a case run before in this process may have left it low.
  g_FakeCardBytes = 0;
  g_FakeFreeBytes = kMinRecordFreeSpace;
  CheckDiskFreeSpace();
  const std::pair<uint64_t, size_t> checks[] = {{0, 1}, {100, 1}, {kMinRecordFreeSpace, 1}, {0, 2}, {0, 2}};
  for (const auto& [free, tracedSoFar] : checks) {
    g_FakeFreeBytes = free;
    CheckDiskFreeSpace();
    EXPECT_EQ(traced.size(), tracedSoFar) << free;
  }
  g_FakeFreeBytes = kMinRecordFreeSpace;
  CheckDiskFreeSpace();
  SetDiskFreeSpaceQuery(nullptr);
  ce::SetDebugSink(nullptr);
}

TEST(FreeSpaceTest, MissingCardCountsAsLowSpace) {
  TempDeviceDir device;  // no "Storage Card" folder made
  EXPECT_EQ(CheckDiskFreeSpace(), 0);
  EXPECT_EQ(IsDirectory(device.Path() + "Storage Card"), 0);
  EXPECT_EQ(IsDirectory(device.Path()), 1);
}

TEST(CleanupOrderTest, OldestDayFirstThenWaveRecordSoeStatistics) {
  struct Case {
    const char* a;
    const char* b;
    bool aFirst;
    bool bFirst;
  };
  const Case cases[] = {
      {"/e/WaveRecord/20240101", "/e/SOE/20240101.soe", true, false},
      {"/e/SOE/20240101.soe", "/e/Statistics/20240101", true, false},
      {"/e/SOE/20231231.soe", "/e/WaveRecord/20240101", true, false},
      {"/e/statistics/20240101", "/e/waverecord/20240102", true, false},
      {"/e/SOE/20240101.soe", "/e/Statistics/20240101.pqs", true, false},
      {"/e/Statistics/20240101", "/e/Statistics/20240101.pqs", true, false},  // the PQDIF day first
      {"/e/Statistics/20231231.pqs", "/e/SOE/20240101.soe", true, false},
      {"/e/Statistics/2024", "/e/Statistics/20240101", true, false},
      {"/e/Statistics/20240101", "/e/statistics/20240101", true, false},  // same kind: the paths
      {"abc", "abd", true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareCleanupEntries(c.a, c.b), c.aFirst) << c.a << " " << c.b;
    EXPECT_EQ(CompareCleanupEntries(c.b, c.a), c.bFirst) << c.b << " " << c.a;
  }
  const std::pair<const char*, int> kinds[] = {{"waverecord", 0}, {"SOE", 1},        {"Comtrade", 2},
                                               {"STATISTICS", 3}, {"EventData", -1}, {"", -1}};
  for (const auto& [name, kind] : kinds) EXPECT_EQ(GetFolderKind(name), kind) << name;
}

class RecordCleanerTest : public CardTest {
 protected:
  void Pass() {
    m_Cleaner.Start();
    ASSERT_EQ(m_Cleaner.Wait(kWaitMs), 1);
    EXPECT_EQ(m_Cleaner.IsRunning(), 0);
  }
  CRecordCleaner m_Cleaner;
};

// One card, cleaned with room for a number of its records (6 bytes each), or with a free space
// that cannot be measured. The records of today and of the newest day on the card, which a clock
// set back left behind, are never deleted.
TEST_F(RecordCleanerTest, PassDeletesRecordsOldestFirstUntilSpaceIsBack) {
  constexpr uint64_t kMiB = 1048576;
  const std::vector<std::string> kept = {"export/device.icd",
                                         "export/notes.txt",
                                         "export/COMTRADE/A_20230101_000000_000.DAT",
                                         "export/EventData/20230101",
                                         "export/SOE/COMTRADE/20230101.soe",
                                         "export/SOE/statistics/x",
                                         "other/20230101.soe"};
  const std::vector<std::string> stray = {"export/WaveRecord/note.txt", "export/SOE/old/a/b.txt"};
  const std::vector<std::string> oldestFirst = {"export/SOE/20231231.soe",        "export/WaveRecord/20240101/x.DAT",
                                                "export/SOE/20240101.soe",        "export/Statistics/20240101/day.pqd",
                                                "export/Statistics/20240101.pqs", "export/Statistics/20240102.pqs",
                                                "export/SOE/backup.soe"};
  const std::string today = SOEDATA::TodayFileName().substr(0, 8);
  const std::vector<std::string> beingWritten = {"export/SOE/" + today + ".soe",
                                                 "export/Statistics/" + today + "/a.pqd", "export/SOE/20991231.soe",
                                                 "export/WaveRecord/20991231/x.DAT"};
  const uint64_t keptInExport = 6 * (kept.size() - 1);
  const size_t records = oldestFirst.size() + beingWritten.size();
  struct Case {
    uint64_t card;
    uint64_t needed;  // free bytes a pass makes
    size_t room;      // records that fit
    bool measured;
    const char* logged;  // what the pass says it deleted
  };
  const Case cases[] = {
      {32768 * kMiB, 209715200, 11, true, nullptr},
      {32768 * kMiB, 209715200, 7, true, "deleted 4 (SOE/20231231.soe to Statistics/20240101), 209715200 bytes free"},
      {32768 * kMiB, 209715200, 0, true, "deleted 7 (SOE/20231231.soe to SOE/backup.soe), 209715176 bytes free"},
      {20 * kMiB, 5242880, 7, true, "deleted 4 (SOE/20231231.soe to Statistics/20240101), 5242880 bytes free"},
      {32768 * kMiB, 209715200, 0, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.room) + " records fit on " + std::to_string(c.card) +
                 (c.measured ? "" : ", space unknown"));
    std::filesystem::remove_all(m_Card + "export");
    std::filesystem::remove(m_Card + CSysLog::kFileName);
    for (const auto* list : {&kept, &stray, &oldestFirst, &beingWritten})
      for (const std::string& path : *list) File(path);
    g_CardBytes = c.card;
    g_CardRoom = c.needed + keptInExport + 6 * c.room;
    SetDiskFreeSpaceQuery(c.measured ? CardQuery : FailingQuery);
    Pass();
    SetDiskFreeSpaceQuery(nullptr);
    for (const auto* list : {&kept, &beingWritten})
      for (const std::string& path : *list) EXPECT_TRUE(Exists(path)) << path;
    for (const std::string& path : stray) EXPECT_FALSE(Exists(path)) << path;
    EXPECT_FALSE(Exists("export/SOE/old"));
    const size_t deleted = c.measured ? std::min(oldestFirst.size(), records - c.room) : 0;
    for (size_t i = 0; i < oldestFirst.size(); ++i) EXPECT_EQ(Exists(oldestFirst[i]), i >= deleted) << oldestFirst[i];
    EXPECT_EQ(Exists("export/WaveRecord/20240101"), deleted < 2);

    CSysLog::ReleaseInstance();
    std::vector<std::string> said;
    std::ifstream log(m_Card + CSysLog::kFileName);
    for (std::string line; std::getline(log, line);)
      if (line.find("Record clean-up") != std::string::npos) said.push_back(line);
    if (c.logged == nullptr) {
      EXPECT_TRUE(said.empty()) << said.front();
    } else {
      ASSERT_EQ(said.size(), 1u);
      EXPECT_NE(said[0].find(std::string("WARN: Record clean-up: ") + c.logged), std::string::npos) << said[0];
    }
  }
}

TEST_F(RecordCleanerTest, WithoutExportFolderNothingIsDeleted) {
  File("export.txt");
  File("SOE/20200101.soe");
  Pass();
  EXPECT_TRUE(Exists("export.txt"));
  EXPECT_TRUE(Exists("SOE/20200101.soe"));
}

TEST_F(RecordCleanerTest, LinksAreRemovedButNeverFollowed) {
  const std::string outside = m_Device.Path() + "outside/";
  fs::create_directories(outside + "20200101");
  std::ofstream(outside + "20200101/keep.dat") << "x";
  std::ofstream(outside + "keep.txt") << "x";
  Folder("export/SOE");
  Folder("export/WaveRecord");
  fs::create_symlink(outside + "keep.txt", m_Card + "export/link.txt");
  fs::create_symlink(outside + "20200101", m_Card + "export/WaveRecord/20200101");
  fs::create_symlink(outside + "20200101", m_Card + "export/SOE/old");
  fs::create_symlink(outside, m_Card + "export/Statistics");
  g_FakeFreeBytes = 0;
  SetDiskFreeSpaceQuery(FakeFreeSpaceQuery);
  Pass();  // the link in WaveRecord is a stray file, the one in SOE its only record
  SetDiskFreeSpaceQuery(nullptr);
  for (const char* link : {"export/WaveRecord/20200101", "export/SOE/old"}) EXPECT_FALSE(Exists(link)) << link;
  for (const char* link : {"export/link.txt", "export/Statistics"}) EXPECT_TRUE(Exists(link)) << link;
  EXPECT_TRUE(fs::exists(outside + "keep.txt"));
  EXPECT_TRUE(fs::exists(outside + "20200101/keep.dat"));
}

TEST_F(RecordCleanerTest, ExportFolderThatIsALinkIsLeftAlone) {
  File("elsewhere/stray.txt");
  File("elsewhere/SOE/20200101.soe");
  fs::create_symlink(m_Card + "elsewhere", m_Card + "export");
  Pass();
  EXPECT_TRUE(Exists("elsewhere/stray.txt"));
  EXPECT_TRUE(Exists("elsewhere/SOE/20200101.soe"));
}

// A pass that holds until the test lets it go.
class HeldCleaner : public CRecordCleaner {
 public:
  ~HeldCleaner() override {
    m_Release.release();
    Stop(kWaitMs);
  }
  std::atomic<int> m_Passes{0};
  std::counting_semaphore<> m_Entered{0};
  std::counting_semaphore<> m_Release{0};

 protected:
  void Clean() override {
    ++m_Passes;
    m_Entered.release();
    m_Release.try_acquire_for(std::chrono::milliseconds(kWaitMs));
  }
};

TEST(RecordCleanerStartTest, TriggersWhileAPassRunsStartNothing) {
  HeldCleaner cleaner;
  cleaner.Start();
  ASSERT_TRUE(cleaner.m_Entered.try_acquire_for(std::chrono::milliseconds(kWaitMs)));
  cleaner.Start();
  cleaner.Start();
  EXPECT_EQ(cleaner.IsRunning(), 1);
  cleaner.m_Release.release();
  ASSERT_EQ(cleaner.Wait(kWaitMs), 1);
  EXPECT_EQ(cleaner.m_Passes, 1);
  EXPECT_EQ(cleaner.IsRunning(), 0);

  cleaner.Start();  // the next trigger after the pass starts a new one
  ASSERT_TRUE(cleaner.m_Entered.try_acquire_for(std::chrono::milliseconds(kWaitMs)));
  cleaner.m_Release.release();
  EXPECT_EQ(cleaner.Stop(kWaitMs), 1);
  EXPECT_EQ(cleaner.m_Passes, 2);
  cleaner.Start();  // stopped for good
  EXPECT_EQ(cleaner.IsRunning(), 0);
  EXPECT_EQ(cleaner.m_Passes, 2);
}

TEST_F(CardTest, ProcessWideCleanerRunsAPass) {
  File("export/WaveRecord/stray.txt");
  StartRecordCleanup();
  ASSERT_EQ(CRecordCleaner::GetInstance()->Wait(kWaitMs), 1);
  EXPECT_FALSE(Exists("export/WaveRecord/stray.txt"));
}

TEST_F(RecordCleanerTest, SoeFileIsDeletedOnlyBetweenWriterBatches) {
  File("export/SOE/20240101.soe");
  File("export/SOE/20240102.soe");  // the newest day stays
  g_FakeFreeBytes = 0;
  SetDiskFreeSpaceQuery(FakeFreeSpaceQuery);
  CGuidLockMgr* locks = CGuidLockMgr::GetInstance();
  locks->LockSoeFiles();  // a batch of the SOE writer
  m_Cleaner.Start();
  EXPECT_EQ(m_Cleaner.Wait(50), 0);
  EXPECT_TRUE(Exists("export/SOE/20240101.soe"));
  locks->UnlockSoeFiles();
  ASSERT_EQ(m_Cleaner.Wait(kWaitMs), 1);
  SetDiskFreeSpaceQuery(nullptr);
  EXPECT_FALSE(Exists("export/SOE/20240101.soe"));
}

// Space is low while the old SOE file is on the card.
std::string g_OldSoeFile;
bool LowWhileOldSoeFile(const std::string&, ce::DiskSpace* space) {
  space->freeBytesAvailable = kMinRecordFreeSpace - (fs::exists(g_OldSoeFile) ? 1 : 0);
  return true;
}

TEST_F(CardTest, SoeWriteWithLowSpaceStartsAPassAndStillWrites) {
  File("export/device.icd");
  File("export/SOE/20000101.soe");
  File("export/SOE/20000102.soe");  // the newest day stays
  g_OldSoeFile = m_Card + "export/SOE/20000101.soe";
  SetDiskFreeSpaceQuery(LowWhileOldSoeFile);
  SoeRecord record;
  EXPECT_EQ(SOEDATA().Write({}, &record), 36);
  ASSERT_EQ(CRecordCleaner::GetInstance()->Wait(kWaitMs), 1);
  SetDiskFreeSpaceQuery(nullptr);
  EXPECT_TRUE(Exists("export/device.icd"));
  EXPECT_FALSE(Exists("export/SOE/20000101.soe"));
  EXPECT_TRUE(Exists("export/SOE/" + SOEDATA::TodayFileName()));
}

TEST_F(CardTest, EntryThatCannotBeDeletedIsLoggedOnce) {
  Folder("export/SOE/20240101.soe");  // a folder where a file is expected
  for (int i = 0; i < 2; ++i) EXPECT_EQ(DeleteRecordFile(m_Card + "export/SOE/20240101.soe"), 0);
  EXPECT_EQ(DeleteRecordFile(m_Card + "export/SOE/missing.soe"), 0);
  std::ifstream log(m_Card + "PQsysLog.log");
  int lines = 0;
  for (std::string line; std::getline(log, line);) {
    EXPECT_EQ(line.find("missing.soe"), std::string::npos) << line;
    lines += line.find("20240101.soe") != std::string::npos;
  }
  EXPECT_EQ(lines, 1);
}

}  // namespace
