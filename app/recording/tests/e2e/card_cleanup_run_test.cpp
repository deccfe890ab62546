// The running instrument on a full storage card: Tarvane at fast pace, headless, statistics every
// minute, the card given a size (card_capacity in the device folder) too small for the old days
// of records laid on it. The first statistics record finds the space low; one clean-up pass
// deletes the oldest days and says so once, and the card then has room again. The records stand
// in at their size without taking the disk (sparse files): the card counts their length.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ce/time.h"
#include "minute_statistics_run.h"
#include "recording/record_cleanup.h"

namespace {

namespace fs = std::filesystem;

constexpr uint64_t kMiB = 1048576;
constexpr uint64_t kSlackBytes = 128 * 1024;  // for what the run writes: today's files, the log
constexpr int kWaitMs = 120000;               // simulated minutes on a loaded machine

// Sizes of a day's SOE file, PQDIF day folder and statistics file.
struct DaySizes {
  uint64_t soe, pqdif, pqs;
};

class CardCleanupRun : public MinuteStatisticsRun {
 protected:
  void SetUp() override {
    MinuteStatisticsRun::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(ce::SetLocalTime(SYSTEMTIME{2026, 12, 3, 16, 10, 0, 0, 0}));
  }

  // The day's SOE file, statistics file and PQDIF day folder.
  static std::vector<std::string> Day(const std::string& day) {
    return {"export/SOE/" + day + ".soe", "export/Statistics/" + day + ".pqs",
            "export/Statistics/" + day + "/" + day + "T000000.pqd"};
  }
  // A record of `bytes` on the card.
  void Record(const std::string& path, uint64_t bytes) {
    const std::string full = m_Folders.StorageCard() + path;
    fs::create_directories(fs::path(full).parent_path());
    ASSERT_TRUE(std::ofstream(full).good()) << full;
    fs::resize_file(full, bytes);
  }
  void Days(const std::vector<std::string>& days, const DaySizes& sizes) {
    for (const std::string& day : days) {
      const std::vector<std::string> paths = Day(day);
      Record(paths[0], sizes.soe);
      Record(paths[1], sizes.pqs);
      Record(paths[2], sizes.pqdif);
    }
  }
  void CardCapacity(uint64_t bytes) {
    ASSERT_TRUE(m_Folders.WriteFile(m_Folders.DeviceFile("card_capacity"), std::to_string(bytes)));
  }
  uint64_t IcdBytes() const { return fs::file_size(m_Folders.ProgramFile("device.icd")); }
  bool Exists(const std::string& path) const { return fs::exists(m_Folders.StorageCard() + path); }
  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  // Starts the run; the first statistics record starts the pass, which says it `deleted` in the
  // system log. The records of the days before days[firstKept] are then gone, the others and
  // export/'s files there.
  void RunPass(const std::vector<std::string>& days, size_t firstKept, const std::string& deleted) {
    ASSERT_TRUE(m_Folders.WriteFile(m_Folders.StorageCard() + "export/notes.txt", "kept"));
    ASSERT_TRUE(m_Run.Start("Tarvane"));
    ASSERT_TRUE(m_Run.WaitUntil([] { return RecordCount("20261216") >= 1; }, kWaitMs));
    EXPECT_TRUE(m_Run.WaitForSystemLog("WARN: Record clean-up: deleted " + deleted));
    for (size_t d = 0; d < days.size(); ++d) {
      for (const std::string& path : Day(days[d])) EXPECT_EQ(Exists(path), d >= firstKept) << path;
    }
    EXPECT_FALSE(Exists("export/Statistics/" + days[0]));
    EXPECT_TRUE(Exists("export/device.icd"));
    EXPECT_TRUE(Exists("export/notes.txt"));
  }
  // Three more minutes with room on the card: no further pass, low space traced once.
  void RunOnWithRoom() {
    ASSERT_TRUE(m_Run.WaitUntil([] { return RecordCount("20261216") >= 4; }, kWaitMs));
    ASSERT_EQ(m_Run.Stop(SIGTERM), 0);
    EXPECT_EQ(Count(m_Run.SystemLog(), "Record clean-up"), 1) << m_Run.SystemLog();
    EXPECT_EQ(Count(m_Run.Output(), "Low Disk Space"), 1);
  }
};

// A card of about 800 MiB keeps 200 MiB free: room for two of five days of 300 MiB.
TEST_F(CardCleanupRun, LowCardLosesTheOldestDaysInOnePassAndKeepsTheRest) {
  constexpr uint64_t kRecordBytes = 100 * kMiB;
  const std::vector<std::string> days = {"20261209", "20261210", "20261211", "20261212", "20261213"};
  Days(days, {kRecordBytes, kRecordBytes, kRecordBytes});
  // Room for device.icd (start-up copies it to export/), the notes, two days and the slack.
  CardCapacity(kMinRecordFreeSpace + IcdBytes() + 4 + 6 * kRecordBytes + kSlackBytes);
  RunPass(days, 3, "9 (SOE/20261209.soe to Statistics/20261211.pqs)");
  RunOnWithRoom();
  EXPECT_TRUE(Exists("export/Statistics/20261212.pqs"));
}

// A card of 20 MiB keeps a quarter free, 5 MiB: room for today's records and four of eight old
// days of 3 MiB. Today's PQDIF day folder is on the card already.
TEST_F(CardCleanupRun, SmallCardKeepsTodayAndTheNewestDaysThatFit) {
  const std::vector<std::string> days = {"20261208", "20261209", "20261210", "20261211",
                                         "20261212", "20261213", "20261214", "20261215"};
  Days(days, {kMiB / 4, kMiB / 4, 5 * kMiB / 2});
  const std::string today = Day("20261216")[2];
  Record(today, kMiB);
  CardCapacity(20 * kMiB);
  RunPass(days, 4, "12 (SOE/20261208.soe to Statistics/20261211.pqs)");
  EXPECT_TRUE(Exists(today));
  RunOnWithRoom();
  EXPECT_TRUE(Exists(today));
  EXPECT_TRUE(Exists("export/Statistics/20261216.pqs"));
}

}  // namespace
