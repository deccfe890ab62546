// The running instrument on a full storage card: Tarvane at fast pace, headless, statistics every
// minute, the card given a size (card_capacity in the device folder) that leaves room for two of
// five old days of records. The first statistics record finds the space low; one clean-up pass
// deletes the three oldest days and says so once, and the card then has room again.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ce/time.h"
#include "minute_statistics_run.h"
#include "recording/record_cleanup.h"

namespace {

namespace fs = std::filesystem;

constexpr uint64_t kRecordBytes = 256 * 1024;
constexpr uint64_t kSlackBytes = 128 * 1024;  // for what the run writes: today's files, the log
constexpr int kWaitMs = 120000;               // simulated minutes on a loaded machine

class CardCleanupRun : public MinuteStatisticsRun {
 protected:
  void SetUp() override {
    MinuteStatisticsRun::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(ce::SetLocalTime(SYSTEMTIME{2026, 12, 3, 16, 10, 0, 0, 0}));
  }

  // The day's SOE file, statistics file and PQDIF day folder, each of kRecordBytes.
  std::vector<std::string> Day(const std::string& day) const {
    return {"export/SOE/" + day + ".soe", "export/Statistics/" + day + ".pqs",
            "export/Statistics/" + day + "/" + day + "T000000.pqd"};
  }
  bool Exists(const std::string& path) const { return fs::exists(m_Folders.StorageCard() + path); }
  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
};

TEST_F(CardCleanupRun, LowCardLosesTheOldestDaysInOnePassAndKeepsTheRest) {
  const std::vector<std::string> days = {"20261209", "20261210", "20261211", "20261212", "20261213"};
  for (const std::string& day : days) {
    for (const std::string& path : Day(day)) {
      fs::create_directories(fs::path(m_Folders.StorageCard() + path).parent_path());
      ASSERT_TRUE(m_Folders.WriteFile(m_Folders.StorageCard() + path, std::string(kRecordBytes, 'r')));
    }
  }
  ASSERT_TRUE(m_Folders.WriteFile(m_Folders.StorageCard() + "export/notes.txt", "kept"));
  // Room for device.icd (start-up copies it to export/), the notes, two days and the slack.
  const uint64_t room = fs::file_size(m_Folders.ProgramFile("device.icd")) + 4 + 6 * kRecordBytes + kSlackBytes;
  ASSERT_TRUE(m_Folders.WriteFile(m_Folders.DeviceFile("card_capacity"), std::to_string(kMinRecordFreeSpace + room)));

  ASSERT_TRUE(m_Run.Start("Tarvane"));
  // The first statistics record finds the space low and starts the pass.
  ASSERT_TRUE(m_Run.WaitUntil([] { return RecordCount("20261216") >= 1; }, kWaitMs));
  EXPECT_TRUE(m_Run.WaitForSystemLog("WARN: Record clean-up: deleted 9 (SOE/20261209.soe to Statistics/20261211.pqs)"));
  for (size_t d = 0; d < days.size(); ++d) {
    for (const std::string& path : Day(days[d])) EXPECT_EQ(Exists(path), d >= 3) << path;
  }
  EXPECT_FALSE(Exists("export/Statistics/20261209"));
  EXPECT_TRUE(Exists("export/device.icd"));
  EXPECT_TRUE(Exists("export/notes.txt"));

  // Three more minutes with room on the card: no further pass, low space traced once.
  ASSERT_TRUE(m_Run.WaitUntil([] { return RecordCount("20261216") >= 4; }, kWaitMs));
  ASSERT_EQ(m_Run.Stop(SIGTERM), 0);
  EXPECT_EQ(Count(m_Run.SystemLog(), "Record clean-up"), 1) << m_Run.SystemLog();
  EXPECT_EQ(Count(m_Run.Output(), "Low Disk Space"), 1);
  EXPECT_TRUE(Exists("export/Statistics/20261212.pqs"));
}

}  // namespace
