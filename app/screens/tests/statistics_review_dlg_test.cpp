// The statistics review page over a card of daily statistics files: start state, the reload of
// timer 1 on the virtual clock, keys in the three modes, each quantity through OK to the view
// with the series of the independent reader, back and Cancel, a vanished day, the folder
// missing, malformed and stray files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "debug_capture.h"
#include "golden_image.h"
#include "review_test_support.h"
#include "screens/review/statistics_review_dlg.h"
#include "statistics_view_fixture.h"

namespace screentest {
namespace {

class StatisticsReviewTest : public StatisticsViewTest {
 protected:
  void SetUp() override {
    StatisticsViewTest::SetUp();
    if (Card()) {
      WriteSyntheticDay("20240315", 96);
      WriteSyntheticDay("20240316", 24);
      WriteSyntheticDay("20240401", 48);
    }
  }
  virtual bool Card() { return true; }
  CStatisticsReviewDlg& Open() {
    CStatisticsReviewDlg& page = OpenPage<CStatisticsReviewDlg>([this](auto& p) { p.Init(MainWnd()); });
    Show(page);
    page.OnSetKeyFocus();
    Pump();
    return page;
  }
  static std::vector<std::string> Entries(CComboBoxExtend& box) {
    std::vector<std::string> out;
    for (int i = 0; i < box.GetCount(); ++i) out.push_back(box.GetLBText(i));
    return out;
  }
  void Keys(CStatisticsReviewDlg& page, std::initializer_list<uint32_t> keys) {
    for (uint32_t key : keys) ReleaseKey(page, key);
    Pump();
  }
  // The key focus moved onto grid entry (row, column) from wherever it is.
  void FocusGrid(CStatisticsReviewDlg& page, int row, int column) {
    while (page.GetFocusArea() == CStatisticsReviewDlg::kGrid) ReleaseKey(page, KEY_UP);
    while (page.GetFocusColumn() != 0) ReleaseKey(page, KEY_LEFT);
    ReleaseKey(page, KEY_DOWN);
    if (column) ReleaseKey(page, KEY_RIGHT);
    for (int r = 0; r < row; ++r) ReleaseKey(page, KEY_DOWN);
    ASSERT_EQ(page.GetFocusRow(), row);
    ASSERT_EQ(page.GetFocusColumn(), column);
  }
  std::string Focus(CStatisticsReviewDlg& page) {
    return std::string(page.GetFocusArea() == CStatisticsReviewDlg::kTopRow ? "top " : "grid ") +
           std::to_string(page.GetFocusRow()) + "," + std::to_string(page.GetFocusColumn());
  }
  CShowStatisticsWaveCtrl& View(CStatisticsReviewDlg& page) { return *page.GetView(); }
};

TEST_F(StatisticsReviewTest, StartsWithTheLastMonthAndDayAndVoltageOfL1) {
  CStatisticsReviewDlg& page = Open();
  EXPECT_EQ(page.GetWindowText(), "统计数据回显");
  EXPECT_EQ(Entries(page.GetMonthBox()), (std::vector<std::string>{"2024年03月", "2024年04月"}));
  EXPECT_EQ(page.GetMonthBox().GetCurSelText(), "2024年04月");
  EXPECT_EQ(Entries(page.GetDayBox()), (std::vector<std::string>{"01日"}));
  EXPECT_EQ(page.GetDayBox().GetCurSelText(), "01日");
  EXPECT_TRUE(page.GetPhaseButton(0).GetCheck());
  for (int k = 0; k < CStatisticsReviewDlg::kQuantityCount; ++k)
    EXPECT_EQ(page.GetQuantityButton(k).GetCheck(), k == 0);
  EXPECT_FALSE(page.GetView()->IsShown());
  EXPECT_TRUE(page.HasTimer());
  EXPECT_EQ(ControlRect(page, 1022), (gui::Rect{32, 75, 212, 95}));
  EXPECT_EQ(ControlRect(page, 1025), (gui::Rect{32, 435, 212, 455}));
  EXPECT_EQ(ControlRect(page, 1024), (gui::Rect{300, 75, 480, 95}));
  EXPECT_EQ(ControlRect(page, 1035), (gui::Rect{300, 395, 480, 415}));
  EXPECT_FALSE(page.GetQuantityButton(19).IsShown());
  EXPECT_EQ(ControlRect(page, IDC_STAT_MONTH), (gui::Rect{265, 15, 395, 43}));
  EXPECT_EQ(ControlRect(page, IDC_STAT_DAY), (gui::Rect{410, 15, 510, 43}));
  EXPECT_TRUE(FindText(page, "日期 "));
  ExpectMatchesGolden(Snapshot(page), "statistics_review_lists");
}

TEST_F(StatisticsReviewTest, TimerOneReloadsKeepingTheCommittedDay) {
  CStatisticsReviewDlg& page = Open();
  WriteSyntheticDay("20240402", 4);
  Desk().AdvanceTime(CStatisticsReviewDlg::kReloadMs - 1000);
  EXPECT_EQ(page.GetDayBox().GetCount(), 1);
  Desk().AdvanceTime(1000);
  EXPECT_EQ(Entries(page.GetDayBox()), (std::vector<std::string>{"01日", "02日"}));
  EXPECT_EQ(page.GetDayBox().GetCurSelText(), "02日");  // nothing committed: the last entry
  // Commit 01 with the day selector's list.
  Keys(page, {KEY_LEFT, KEY_OK, KEY_UP, KEY_OK});
  EXPECT_EQ(page.GetSavedDay(), "01日");
  WriteSyntheticDay("20240403", 4);
  Desk().AdvanceTime(CStatisticsReviewDlg::kReloadMs);
  EXPECT_EQ(page.GetDayBox().GetCount(), 3);
  EXPECT_EQ(page.GetDayBox().GetCurSelText(), "01日");
}

// Keys in the lists, with a selector's list open and with the view up: focus, list and view.
TEST_F(StatisticsReviewTest, KeysInTheThreeModes) {
  struct Row {
    const char* name;
    std::vector<uint32_t> keys;
    std::string focus;
    bool dropDown, viewShown;
    int editState;
    const char* month;  // box text of the month selector
    const char* day;
  } rows[] = {
      {"start", {}, "top 0,0", false, false, 0, "2024年04月", "01日"},
      {"right along the top row", {KEY_RIGHT, KEY_RIGHT, KEY_RIGHT}, "top 0,3", false, false, 0, "2024年04月", "01日"},
      {"left wraps to the day", {KEY_LEFT}, "top 0,4", false, false, 0, "2024年04月", "01日"},
      {"up on the top row", {KEY_UP}, "top 0,0", false, false, 0, "2024年04月", "01日"},
      {"down from L2", {KEY_RIGHT, KEY_DOWN}, "grid 0,0", false, false, 0, "2024年04月", "01日"},
      {"down from L3", {KEY_LEFT, KEY_LEFT, KEY_LEFT, KEY_DOWN}, "grid 0,1", false, false, 0, "2024年04月", "01日"},
      {"down from the month", {KEY_LEFT, KEY_LEFT, KEY_DOWN}, "grid 0,1", false, false, 0, "2024年04月", "01日"},
      {"up from the grid's right column",
       {KEY_LEFT, KEY_DOWN, KEY_UP},
       "top 0,1",
       false,
       false,
       0,
       "2024年04月",
       "01日"},
      {"down to the bottom of the left column",
       {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN,
        KEY_DOWN},
       "grid 9,0",
       false,
       false,
       0,
       "2024年04月",
       "01日"},
      {"the hidden total power takes no focus",
       {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_RIGHT},
       "grid 9,0",
       false,
       false,
       0,
       "2024年04月",
       "01日"},
      {"right column stops at row 8",
       {KEY_DOWN, KEY_RIGHT, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN},
       "grid 8,1",
       false,
       false,
       0,
       "2024年04月",
       "01日"},
      {"OK opens the month list", {KEY_LEFT, KEY_LEFT, KEY_OK}, "top 0,3", true, false, 1, "2024年04月", "01日"},
      {"arrows in the open list",
       {KEY_LEFT, KEY_LEFT, KEY_OK, KEY_UP, KEY_LEFT, KEY_RIGHT},
       "top 0,3",
       true,
       false,
       1,
       "2024年04月",
       "01日"},
      {"OK commits the month and its last day",
       {KEY_LEFT, KEY_LEFT, KEY_OK, KEY_UP, KEY_OK},
       "top 0,3",
       false,
       false,
       0,
       "2024年03月",
       "16日"},
      {"back closes the list and restores it",
       {KEY_LEFT, KEY_LEFT, KEY_OK, KEY_UP, KEY_BACK},
       "top 0,3",
       false,
       false,
       0,
       "2024年04月",
       "01日"},
      {"OK on a quantity shows the view", {KEY_DOWN, KEY_OK}, "grid 0,0", false, true, 1, "2024年04月", "01日"},
      {"arrows go to the view",
       {KEY_DOWN, KEY_OK, KEY_RIGHT, KEY_DOWN, KEY_LEFT},
       "grid 0,0",
       false,
       true,
       1,
       "2024年04月",
       "01日"},
      {"back closes the view", {KEY_DOWN, KEY_OK, KEY_BACK}, "grid 0,0", false, false, 0, "2024年04月", "01日"},
      {"the view's back button", {KEY_DOWN, KEY_OK, KEY_UP, KEY_OK}, "grid 0,0", false, false, 0, "2024年04月", "01日"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CStatisticsReviewDlg& page = Open();
    for (uint32_t key : row.keys) {
      ReleaseKey(page, key);
      Pump();
    }
    EXPECT_EQ(Focus(page), row.focus);
    EXPECT_EQ(page.IsDropDown(), row.dropDown);
    EXPECT_EQ(page.GetMonthBox().IsDroppedDown(), row.dropDown);
    EXPECT_EQ(page.GetView()->IsShown(), row.viewShown);
    EXPECT_EQ(page.GetEditState(), row.editState);
    EXPECT_EQ(page.GetMonthBox().GetBoxText(), row.month);
    EXPECT_EQ(page.GetDayBox().GetBoxText(), row.day);
    page.DestroyWindow();
  }
}

TEST_F(StatisticsReviewTest, PhaseButtonsByOkAndTouch) {
  CStatisticsReviewDlg& page = Open();
  Keys(page, {KEY_RIGHT, KEY_OK});
  EXPECT_EQ(page.GetPhase(), 1);
  EXPECT_TRUE(page.GetPhaseButton(1).GetCheck());
  EXPECT_FALSE(page.GetPhaseButton(0).GetCheck());
  const gui::Rect r = page.GetPhaseButton(2).GetWindowRect();
  Tap({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  EXPECT_EQ(page.GetPhase(), 2);
  EXPECT_FALSE(page.GetView()->IsShown());  // the view is not drawn by a phase
}

// Each quantity through OK on its grid entry: the view with that day's file, its title,
// captions and series as the independent reader gives them, then back to the lists.
TEST_F(StatisticsReviewTest, EveryQuantityShowsItsViewOfTheChosenDay) {
  struct Row {
    int k;
    const char* reader;
    int index;
    bool phased;
    const char* title;
    int seriesCount;
  } rows[] = {
      {0, "vrms", 0, true, "电压有效值", 4},
      {1, "irms", 0, true, "电流有效值", 4},
      {2, "pst", 0, true, "短闪变", 1},
      {3, "p", 0, true, "有功功率", 2},
      {4, "s", 0, true, "视在功率", 2},
      {5, "hv", 0, true, "第三次电压谐波含有率", 4},
      {6, "hv", 2, true, "第七次电压谐波含有率", 4},
      {7, "hi", 0, true, "第三次电流谐波含有率", 4},
      {8, "hi", 2, true, "第七次电流谐波含有率", 4},
      {9, "f", 0, false, "频率", 1},
      {10, "vunb", 0, false, "电压不平衡度", 1},
      {11, "iunb", 0, false, "电流不平衡度", 1},
      {12, "plt", 0, true, "长闪变", 1},
      {13, "q", 0, true, "无功功率", 2},
      {14, "pf", 0, true, "功率因数", 2},
      {15, "hv", 1, true, "第五次电压谐波含有率", 4},
      {16, "hv", 3, true, "第九次电压谐波含有率", 4},
      {17, "hi", 1, true, "第五次电流谐波含有率", 4},
      {18, "hi", 3, true, "第九次电流谐波含有率", 4},
  };
  CStatisticsReviewDlg& page = Open();
  Keys(page, {KEY_RIGHT, KEY_RIGHT, KEY_OK});       // L3
  Keys(page, {KEY_RIGHT, KEY_OK, KEY_UP, KEY_OK});  // March, its last day: the 16th
  Keys(page, {KEY_RIGHT, KEY_OK, KEY_UP, KEY_OK});  // the 15th
  ASSERT_EQ(page.GetDayBox().GetBoxText(), "15日");
  for (const Row& row : rows) {
    SCOPED_TRACE(CStatisticsReviewDlg::QuantityText(row.k));
    FocusGrid(page, row.k < 10 ? row.k : row.k - 10, row.k < 10 ? 0 : 1);
    ReleaseKey(page, KEY_OK);
    Pump();
    ASSERT_TRUE(page.GetView()->IsShown());
    EXPECT_TRUE(page.GetQuantityButton(row.k).GetCheck());
    EXPECT_EQ(View(page).GetChart().GetTitle(), std::string(row.phased ? "L3 " : "") + row.title);
    const ExpectedView expected = ReadExpected("20240315", row.reader, 2, row.index);
    ASSERT_EQ(expected.times.size(), 96u);
    ExpectView(View(page), expected, row.seriesCount);
    ReleaseKey(page, KEY_BACK);
    Pump();
    EXPECT_FALSE(page.GetView()->IsShown());
    EXPECT_EQ(page.GetEditState(), 0);
  }
}

TEST_F(StatisticsReviewTest, VanishedDayShowsTheBoxOnceAndReloads) {
  std::vector<std::string> boxes;
  CStatisticsReviewDlg& page = Open();
  std::filesystem::remove(StatisticsFile("20240401"));
  reviewtest::AnswerBoxes(&boxes);
  Keys(page, {KEY_DOWN, KEY_OK});
  EXPECT_EQ(boxes, (std::vector<std::string>{"Statistics file 2024年04月01日.pqs Removed!\r\n"}));
  EXPECT_FALSE(page.GetView()->IsShown());
  EXPECT_EQ(page.GetEditState(), 1);  // view mode began before the handler
  EXPECT_EQ(page.GetMonthBox().GetCurSelText(), "2024年03月");
  EXPECT_EQ(page.GetDayBox().GetCurSelText(), "16日");
  Keys(page, {KEY_BACK});
  EXPECT_EQ(page.GetEditState(), 0);
  // The reloaded day is there: the next OK shows it without a box.
  Keys(page, {KEY_OK});
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(page.GetView()->IsShown());
  EXPECT_EQ(page.GetSavedDay(), "16日");
  Desk().SetIdleHook(nullptr);
}

TEST_F(StatisticsReviewTest, MalformedAndStrayFilesOfTheFolder) {
  WriteMalformedCopy("20240315", "20240501", Malformed::HeaderOnly);
  WriteMalformedCopy("20240315", "20240502", Malformed::TornTail);
  reviewtest::Put(StatisticsFolder() + "2024051.pqs");
  reviewtest::Put(StatisticsFolder() + "20240601.PQS", "");
  reviewtest::Put(StatisticsFolder() + "20240701.tmp");
  std::filesystem::create_directories(StatisticsFolder() + "20240801.pqs");
  CStatisticsReviewDlg& page = Open();
  // Months from 12-character names ending ".pqs" in any case, files only.
  EXPECT_EQ(Entries(page.GetMonthBox()),
            (std::vector<std::string>{"2024年03月", "2024年04月", "2024年05月", "2024年06月"}));
  Keys(page, {KEY_LEFT, KEY_LEFT, KEY_OK, KEY_UP, KEY_OK});                                  // May
  EXPECT_EQ(Entries(page.GetDayBox()), (std::vector<std::string>{"01日", "02日", "1.日"}));  // name order
  for (const char* day : {"01日", "02日"}) {
    SCOPED_TRACE(day);
    Keys(page, {KEY_RIGHT, KEY_OK});
    const int target = page.GetDayBox().FindString(-1, day);
    ASSERT_GE(target, 0);
    for (int i = 0; i < 5 && page.GetDayBox().GetCurSel() > target; ++i) ReleaseKey(page, KEY_UP);
    for (int i = 0; i < 5 && page.GetDayBox().GetCurSel() < target; ++i) ReleaseKey(page, KEY_DOWN);
    ASSERT_EQ(page.GetDayBox().GetCurSelText(), day);
    Keys(page, {KEY_OK});
    FocusGrid(page, 1, 0);
    Keys(page, {KEY_OK});
    ASSERT_TRUE(page.GetView()->IsShown());
    ExpectView(View(page), ReadExpected(std::string("202405") + std::string(day, 2), "irms", 0, 0), 4);
    Keys(page, {KEY_BACK, KEY_UP, KEY_UP, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT});
  }
}

// The selectors list a day whatever the case of its extension, and the view reads that file.
TEST_F(StatisticsReviewTest, ADayFileOfAnyLetterCaseShowsItsSeries) {
  CStatisticsReviewDlg& page = Open();
  std::string previous;
  for (const char* name : {"20240601.pqs", "20240601.PQS", "20240601.Pqs"}) {
    SCOPED_TRACE(name);
    if (!previous.empty()) std::filesystem::remove(previous);
    previous = StatisticsFolder() + name;
    std::filesystem::copy_file(StatisticsFile("20240315"), previous);
    page.Refresh();
    ASSERT_EQ(page.GetMonthBox().GetCurSelText(), "2024年06月");
    ASSERT_EQ(page.GetDayBox().GetCurSelText(), "01日");
    FocusGrid(page, 1, 0);
    Keys(page, {KEY_OK});
    ASSERT_TRUE(page.GetView()->IsShown());
    const ExpectedView expected = ReadExpectedOf(previous, "irms", 0, 0);
    ASSERT_EQ(expected.times.size(), 96u);
    ExpectView(View(page), expected, 4);
    Keys(page, {KEY_BACK});
  }
}

class NoStatisticsFolderTest : public StatisticsReviewTest {
 protected:
  bool Card() override { return false; }
};

TEST_F(NoStatisticsFolderTest, ListsSayNoHistoryAndQuantitiesShowNothing) {
  DebugCapture debug;
  CStatisticsReviewDlg& page = Open();
  EXPECT_EQ(debug.Take("Directory Empty or doesn't exist").size(), 1u);
  EXPECT_EQ(Entries(page.GetMonthBox()), (std::vector<std::string>{kNoHistoryEntry}));
  EXPECT_EQ(Entries(page.GetDayBox()), (std::vector<std::string>{"--------"}));
  std::vector<std::string> boxes;
  reviewtest::AnswerBoxes(&boxes);
  Keys(page, {KEY_DOWN, KEY_OK});
  EXPECT_FALSE(page.GetView()->IsShown());
  EXPECT_TRUE(boxes.empty());
  Keys(page, {KEY_BACK});
  EXPECT_EQ(page.GetEditState(), 0);
  // A folder that appears is listed at the next reload.
  WriteSyntheticDay("20250101", 2);
  page.Refresh();
  EXPECT_EQ(page.GetMonthBox().GetCurSelText(), "2025年01月");
  EXPECT_EQ(page.GetDayBox().GetCurSelText(), "01日");
  Desk().SetIdleHook(nullptr);
}

}  // namespace
}  // namespace screentest
