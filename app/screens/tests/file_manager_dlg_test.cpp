// The file manager over a hand-made card: the card's space through the free-space seam, the
// registry value naming the card, navigation by keys and taps, the row texts and the status line.
#include "screens/review/file_manager_dlg.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ce/registry.h"
#include "gui/desktop.h"
#include "page_fixture.h"
#include "recording/record_cleanup.h"
#include "review_test_support.h"

namespace {

using namespace gui;
using reviewtest::Put;

constexpr const char* kCardKey = "System\\StorageManager\\Profiles\\SDMemory";
constexpr uint64_t kGiB = 1024ull * 1024 * 1024;

// What the fake card reports.
bool g_SpaceOk = true;
ce::DiskSpace g_Space;
std::string g_QueriedPath;
bool FakeSpace(const std::string& path, ce::DiskSpace* space) {
  g_QueriedPath = path;
  *space = g_Space;
  return g_SpaceOk;
}

void SetTime(const std::string& path, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = 2024 - 1900, t.tm_mon = 2, t.tm_mday = 5, t.tm_hour = hour, t.tm_min = minute, t.tm_sec = second;
  t.tm_isdst = -1;
  struct timespec times[2] = {{std::mktime(&t), 0}, {std::mktime(&t), 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

class FileManagerTest : public screentest::PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    m_Card = DevicePath() + "Storage Card/";
    std::filesystem::create_directories(m_Card);
    SetDiskFreeSpaceQuery(FakeSpace);
    g_SpaceOk = true;
    g_Space = {kGiB, 4 * kGiB, kGiB};
  }
  void TearDown() override {
    Desk().SetIdleHook(nullptr);
    PageTest::TearDown();
    SetDiskFreeSpaceQuery(nullptr);
  }
  void Open(const char* folder = "Storage Card") {
    if (folder) {
      ASSERT_TRUE(ce::registry::SetString(kCardKey, "Folder", folder));
    }
    m_Page = &OpenPage<CFileManagerDlg>([this](CFileManagerDlg& p) { p.Init(MainWnd()); });
    Show(*m_Page);
    m_Page->OnSetKeyFocus();
    Pump();
  }
  std::string Text(int id) { return ControlText(*m_Page, id); }
  std::string Cell(int row, int column) { return m_Page->GetList().GetItemText(row, column); }
  int Selected() { return m_Page->GetList().GetNextSelected(); }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (int r = 0; r < m_Page->GetList().GetItemCount(); ++r) names.push_back(Cell(r, 0));
    return names;
  }
  void AnswerBoxes() { reviewtest::AnswerBoxes(&m_Boxes); }
  std::string m_Card;
  CFileManagerDlg* m_Page = nullptr;
  std::vector<std::string> m_Boxes;
};

TEST(FileManagerFormats, SpaceAndTimeTexts) {
  struct Case {
    uint64_t bytes;
    const char* text;
  } cases[] = {{1024 * 1024, "1024.00KB"}, {1025 * 1024, "1.00M"}, {kGiB, "1024.00M"},
               {kGiB * 7 / 2, "3.50G"},    {0, "0.00KB"},          {5 * 1024, "5.00KB"}};
  for (const Case& c : cases) EXPECT_EQ(CFileManagerDlg::FormatSpace(c.bytes), c.text) << c.bytes;
  std::tm t{};
  t.tm_year = 124, t.tm_mon = 2, t.tm_mday = 5, t.tm_hour = 14, t.tm_min = 5, t.tm_sec = 9, t.tm_isdst = -1;
  EXPECT_EQ(CFileManagerDlg::FormatFileTime(std::mktime(&t)), "2024/03/05 02:05:09");
  t.tm_hour = 0;
  EXPECT_EQ(CFileManagerDlg::FormatFileTime(std::mktime(&t)), "2024/03/05 12:05:09");
}

TEST_F(FileManagerTest, CardSpaceAsATable) {
  struct Case {
    bool ok;
    uint64_t total, free;
    const char *capacity, *used, *freeText;
    int split;  // -1: no card
  } cases[] = {
      {true, 1024 * 1024, 0, "1024.00KB", "1024.00KB", "0.00KB", 506},
      {true, 1025 * 1024, 1025 * 1024, "1.00M", "0.00KB", "1.00M", 100},
      {true, kGiB, kGiB / 2, "1024.00M", "512.00M", "512.00M", 303},
      {true, kGiB * 7 / 2, kGiB * 7 / 2, "3.50G", "0.00KB", "3.50G", 100},
      {true, kGiB * 1900, kGiB * 1000, "1900.00G", "900.00G", "1000.00G", 292},
      {true, 0, 0, "--------", "--------", "--------", -1},
      {false, kGiB, kGiB, "--------", "--------", "--------", -1},
  };
  Open();
  EXPECT_EQ(g_QueriedPath, DevicePath() + "Storage Card/");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.capacity);
    g_SpaceOk = c.ok;
    g_Space = {c.free, c.total, c.free};
    Desk().AdvanceTime(3000);
    EXPECT_EQ(Text(IDC_FM_CAPACITY), c.capacity);
    EXPECT_EQ(Text(IDC_FM_USED), c.used);
    EXPECT_EQ(Text(IDC_FM_FREE), c.freeText);
    EXPECT_EQ(m_Page->IsCardPresent(), c.split >= 0);
    EXPECT_EQ(Text(IDC_FM_MEDIUM), c.split >= 0 ? "存储空间：" : "媒介类型：无存储卡");
    // Every label shows its text whole, in one line (long figures narrowed to the label).
    Pump();
    for (int id : {IDC_FM_MEDIUM, IDC_FM_CAPACITY_LABEL, IDC_FM_CAPACITY, IDC_FM_USED_LABEL, IDC_FM_USED,
                   IDC_FM_FREE_LABEL, IDC_FM_FREE}) {
      const std::optional<gui::DrawnText> label = FindText(*m_Page, Text(id));
      ASSERT_TRUE(label) << id;
      EXPECT_TRUE(gui::IsWhole(*label)) << Text(id);
    }
    if (c.split < 0) continue;
    EXPECT_EQ(m_Page->GetCapacityBar().Destinations().at(2), (Rect{100, 13, c.split, 30}));
    EXPECT_EQ(m_Page->GetCapacityBar().Destinations().at(3), (Rect{c.split, 13, 506, 30}));
  }
}

TEST_F(FileManagerTest, RegistryValueAsATable) {
  struct Case {
    const char* what;
    std::function<void()> prepare;
    const char* folder;
    size_t boxes;
  } cases[] = {
      {"shipped value", [] { ce::registry::SetString(kCardKey, "Folder", "Storage Card"); }, "Storage Card", 0},
      {"key missing", [] {}, "", 1},
      {"value missing", [] { ce::registry::SetString(kCardKey, "Other", "x"); }, "", 0},
      {"too long", [] { ce::registry::SetString(kCardKey, "Folder", std::string(100, 'a')); }, "", 0},
      {"leaves the device", [] { ce::registry::SetString(kCardKey, "Folder", "../x"); }, "", 0},
      {"two levels", [] { ce::registry::SetString(kCardKey, "Folder", "a/b"); }, "", 0},
      {"empty", [] { ce::registry::SetString(kCardKey, "Folder", ""); }, "", 0},
  };
  AnswerBoxes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(DevicePath() + "registry.ini");
    c.prepare();
    m_Boxes.clear();
    if (m_Page) m_Page->DestroyWindow();
    Open(nullptr);
    EXPECT_EQ(m_Page->GetStorageFolder(), c.folder);
    EXPECT_EQ(m_Boxes.size(), c.boxes);
    if (c.boxes) {
      EXPECT_EQ(m_Boxes[0], "打开注册表失败");
    }
    EXPECT_EQ(m_Page->IsCardPresent(), *c.folder != 0);
  }
}

TEST_F(FileManagerTest, NavigationByKeysAndTaps) {
  const std::string c = m_Card + "export/COMTRADE/";
  Put(c + "IED_LD_1_20240305_120000_000.DAT");
  Put(c + "IED_LD_1_20240305_120000_000.CFG");
  Put(c + "sub/inner/e1.DAT");
  Put(c + "sub/inner/e1.CFG");
  Put(c + "sub/inner/e2.DAT");
  Put(m_Card + "export/Statistics/20240305/20240305.pqd");
  Put(m_Card + "export/Statistics/20240305/notes.txt");
  Put(m_Card + "export/Statistics/20240305.pqs");
  Put(m_Card + "export/SOE/20240305.soe");
  Put(m_Card + "export/WaveRecord/20240305/w1.DAT");
  Open();
  ASSERT_EQ(Names(), (std::vector<std::string>{"历史统计", "暂态告警", "越限告警", "录波文件"}));
  EXPECT_EQ(m_Page->GetLevel(), 1);

  // Into COMTRADE (row 1): "..", then the reverse listing order.
  m_Page->GetList().SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  m_Page->OnKeyOk();
  EXPECT_EQ(m_Page->GetLevel(), 2);
  const std::string cut = "IED_LD_1_20240305_1200...................";  // longer than 24
  EXPECT_EQ(Names(), (std::vector<std::string>{"..", "sub", cut, cut}));
  EXPECT_EQ(Selected(), 0);
  EXPECT_EQ(Text(IDC_FM_STATUS), "返回上一层");
  m_Page->OnPressDown();
  EXPECT_EQ(Text(IDC_FM_STATUS), "当前路径：\n/Storage Card/export/COMTRADE/sub/");
  // Down to the files of sub/inner (level 4): only .DAT files.
  m_Page->OnKeyOk();
  EXPECT_EQ(Names(), (std::vector<std::string>{"..", "inner"}));
  m_Page->OnPressDown();
  m_Page->OnKeyOk();
  EXPECT_EQ(m_Page->GetLevel(), 4);
  EXPECT_EQ(Names(), (std::vector<std::string>{"..", "e2.DAT", "e1.DAT"}));
  m_Page->OnPressDown();
  EXPECT_EQ(Text(IDC_FM_STATUS),
            "当前路径：/Storage "
            "Card/export/COMTRADE/sub/inner/\n文件名称：e2\n文件类型：COMTRADE文件（对应3个标准COMTRADE文件）\n");
  // OK on a file does nothing; ".." goes up level by level to the remembered rows.
  m_Page->OnKeyOk();
  EXPECT_EQ(m_Page->GetLevel(), 4);
  m_Page->OnPressUp();
  m_Page->OnKeyOk();
  EXPECT_EQ(m_Page->GetLevel(), 3);
  EXPECT_EQ(Selected(), 1);
  m_Page->OnPressUp();
  m_Page->OnKeyOk();
  EXPECT_EQ(m_Page->GetLevel(), 2);
  EXPECT_EQ(Selected(), 1);
  m_Page->OnPressUp();
  m_Page->OnKeyOk();
  EXPECT_EQ(m_Page->GetLevel(), 1);
  EXPECT_EQ(Selected(), 1);
  EXPECT_EQ(Text(IDC_FM_STATUS), "当前路径：\n/Storage Card/export/COMTRADE/");

  // Statistics by double taps: the day folder lists only .pqd files.
  const Rect row0 = m_Page->GetList().GetItemRect(0);
  const Point statistics = m_Page->GetList().ClientToScreen({row0.left + 40, row0.top + 5});
  m_Page->GetList().SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  Tap(statistics);
  Tap(statistics);
  EXPECT_EQ(m_Page->GetLevel(), 2);
  EXPECT_EQ(Names(), (std::vector<std::string>{"..", "20240305.pqs", "20240305"}));
  m_Page->OnPressDown();
  m_Page->OnPressDown();
  m_Page->OnKeyOk();
  EXPECT_EQ(Names(), (std::vector<std::string>{"..", "20240305.pqd"}));
  m_Page->OnPressDown();
  EXPECT_EQ(Text(IDC_FM_STATUS),
            "当前路径：/Storage Card/export/Statistics/20240305/\n文件名称：20240305\n文件类型：PQDif文件\n");
  m_Page->OnPressUp();
  m_Page->OnKeyOk();
  EXPECT_EQ(m_Page->GetLevel(), 2);
  EXPECT_EQ(Selected(), 2);

  // The hidden page keeps its level; only the status line is cleared.
  m_Page->ClearStatusText();
  EXPECT_EQ(Text(IDC_FM_STATUS), "");
  EXPECT_EQ(m_Page->GetLevel(), 2);
}

TEST_F(FileManagerTest, LooksAsItsReferenceAtTheRootAndAtAFileLevel) {
  g_Space = {kGiB * 3, kGiB * 8, kGiB * 3};
  const std::string day = m_Card + "export/Statistics/20240305/";
  for (const char* name : {"20240305.pqd", "20240306.pqd"}) {
    Put(day + name, std::string(1234, 'x'));
    SetTime(day + name, 14, 5, 9);
  }
  Open();
  ExpectMatchesGolden(Snapshot(*m_Page), "file_manager_root");
  m_Page->OnPressDown();
  m_Page->OnKeyOk();
  m_Page->OnPressDown();
  m_Page->OnKeyOk();
  m_Page->OnPressDown();
  Pump();
  ExpectMatchesGolden(Snapshot(*m_Page), "file_manager_files");
}

TEST_F(FileManagerTest, RowTexts) {
  const std::string soe = m_Card + "export/SOE/";
  Put(soe + std::string(30, 'n') + ".soe");
  Put(soe + std::string(20, 'm') + ".soe");  // 24 characters: whole
  Put(soe + "a;b.soe");
  Put(soe + "big.soe");
  ASSERT_EQ(truncate((soe + "big.soe").c_str(), 5 * static_cast<off_t>(kGiB)), 0);
  SetTime(soe + "big.soe", 14, 5, 9);
  std::filesystem::create_directory(soe + "folder");
  SetTime(soe + "folder", 9, 1, 2);
  Open();
  m_Page->GetList().SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  m_Page->OnKeyOk();
  ASSERT_EQ(m_Page->GetList().GetItemCount(), 6);
  // Listing order a;b, big, folder, mmm, nnn; shown reversed after "..".
  EXPECT_EQ(Cell(1, 0), std::string(22, 'n') + "...................");
  EXPECT_EQ(Cell(2, 0), std::string(20, 'm') + ".soe");
  EXPECT_EQ(Cell(3, 0), "folder");
  EXPECT_EQ(Cell(3, 1), "文件夹");
  EXPECT_EQ(Cell(3, 3), "2024/03/05 09:01:02");
  EXPECT_EQ(Cell(4, 2), "5368709120");
  EXPECT_EQ(Cell(4, 3), "2024/03/05 02:05:09");
  // A ';' in a name shifts the columns.
  EXPECT_EQ(Cell(5, 0), "a");
  EXPECT_EQ(Cell(5, 1), "b.soe");
  EXPECT_EQ(Cell(5, 2), "文件");
  EXPECT_EQ(m_Page->GetRowKinds()[3], static_cast<uint32_t>(kRowOtherFolder));
  EXPECT_EQ(m_Page->GetRowKinds()[4], static_cast<uint32_t>(kRowOtherFile));
  // A folder that cannot be listed shows only "..".
  m_Page->OnKeyOk();
  EXPECT_EQ(m_Page->GetLevel(), 1);
  std::filesystem::remove_all(m_Card + "export/WaveRecord");
  m_Page->GetList().SetItemState(3, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  m_Page->OnKeyOk();
  EXPECT_EQ(Names(), (std::vector<std::string>{".."}));
}

}  // namespace
