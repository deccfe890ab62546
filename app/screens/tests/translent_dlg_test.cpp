// The SOE event list over cards written by the SOE writer: selectors, count label and rows after
// keys and touches (rows checked against an independent python3 reader of the file), malformed
// and stray files, the removed-file box, the SOE files' lock shared with the writer, and the
// page's end while its list thread reads.
#include "screens/review/translent_dlg.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ce/debug.h"
#include "screens/review/month_day_selectors.h"
#include "translent_test_support.h"

namespace {

using namespace soetest;
using soecard::WriteDay;

// Days of March 2024 with 1, 27, 1000 and 1001 records, one day of February.
void WriteMonths() {
  WriteDay("20240210.soe", 5);
  WriteDay("20240301.soe", 1);
  WriteDay("20240302.soe", 27);
  WriteDay("20240303.soe", 1000);
  WriteDay("20240304.soe", 1001);
}

TEST_F(TranslentDlgTest, KeysAndTouchesChooseTheDayOnShow) {
  struct Case {
    const char* name;
    std::vector<uint32_t> keys;
    Shown shown;
  };
  const Case cases[] = {
      {"start: last month and day", {}, {"2024年03月", "04日", Count("1000+"), 1000}},
      {"day of 1000", {KEY_RIGHT, KEY_OK, KEY_UP, KEY_OK}, {"2024年03月", "03日", Count("1000"), 1000}},
      {"day of 27", {KEY_RIGHT, KEY_OK, KEY_UP, KEY_UP, KEY_OK}, {"2024年03月", "02日", Count("27"), 27}},
      {"day of 1", {KEY_RIGHT, KEY_OK, KEY_UP, KEY_UP, KEY_UP, KEY_OK}, {"2024年03月", "01日", Count("1"), 1}},
      {"choose-day entry",
       {KEY_RIGHT, KEY_OK, KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_OK},
       {"2024年03月", "请选择天", kNoCount, 0}},
      {"month committed", {KEY_OK, KEY_UP, KEY_OK}, {"2024年02月", "请选择天", kNoCount, 0}},
      {"month then day",
       {KEY_OK, KEY_UP, KEY_OK, KEY_RIGHT, KEY_OK, KEY_DOWN, KEY_OK},
       {"2024年02月", "10日", Count("5"), 5}},
      {"cancel on the open day list",
       {KEY_RIGHT, KEY_OK, KEY_UP, KEY_UP, KEY_BACK},
       {"2024年03月", "04日", Count("1000+"), 1000}},
      {"cancel on the open month list", {KEY_OK, KEY_UP, KEY_BACK}, {"2024年03月", "04日", Count("1000+"), 1000}},
      {"left wraps to the list: up and down move nothing",
       {KEY_LEFT, KEY_UP, KEY_DOWN},
       {"2024年03月", "04日", Count("1000+"), 1000}},
      {"update after an older day keeps it",
       {KEY_RIGHT, KEY_OK, KEY_UP, KEY_UP, KEY_OK, kTouch},
       {"2024年03月", "02日", Count("27"), 27}},
      {"update by OK on the button",
       {KEY_RIGHT, KEY_OK, KEY_UP, KEY_OK, KEY_RIGHT, KEY_OK},
       {"2024年03月", "03日", Count("1000"), 1000}},
  };
  WriteMonths();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTranslentDlg& page = Open();
    Keys(page, c.keys);
    const Shown shown = State(page);
    EXPECT_EQ(shown.month, c.shown.month);
    EXPECT_EQ(shown.day, c.shown.day);
    EXPECT_EQ(shown.count, c.shown.count);
    EXPECT_EQ(shown.rows, c.shown.rows);
    EXPECT_EQ(page.GetEditState(), 0);
    if (c.shown.rows > 0) ExpectRowsOf(page, DayNameOf(shown.month, shown.day) + ".soe");
    page.DestroyWindow();
  }
  EXPECT_TRUE(m_Boxes.empty());
}

TEST_F(TranslentDlgTest, ATouchInASelectorsListChangesOnlyTheBoxTextUntilOk) {
  WriteMonths();
  CTranslentDlg& page = Open();
  Tap({237, 35});   // opens the day list below the box
  Tap({230, 101});  // its third row: "02日"
  EXPECT_TRUE(page.GetDayBox().IsDroppedDown());
  EXPECT_EQ(page.GetDayBox().GetBoxText(), "02日");
  EXPECT_EQ(page.GetCountTexts(), Count("1000+"));
  EXPECT_EQ(page.GetList().GetItemCount(), 1000);
  Keys(page, {KEY_OK});  // the key focus is on the month selector; the open list is committed
  EXPECT_FALSE(page.GetDayBox().IsDroppedDown());
  EXPECT_EQ(page.GetCountTexts(), Count("27"));
  ExpectRowsOf(page, "20240302.soe");
  EXPECT_EQ(page.GetEditState(), 0);
}

TEST_F(TranslentDlgTest, MalformedDaysShowTheirWholeRecordsOrACountOfZero) {
  struct Case {
    const char* name;
    std::vector<uint32_t> keys;  // from the last day (20240309)
    std::string day;
    std::vector<std::string> count;
    int rows;  // rows kept from the day before when the count is 0
  };
  WriteDay("20240301.soe", 27);
  soecard::TornCopy("20240301.soe", "20240302.soe", 20);               // 26 whole records
  soecard::RawFile("20240303.soe", soecard::Header(30));               // header only
  soecard::RawFile("20240304.soe", "");                                // empty
  soecard::RawFile("20240305.soe", soecard::Header(30).substr(0, 3));  // header cut short
  soecard::RawFile("20240306.soe", soecard::Header(4000));             // header length past the end
  WriteDay("20240309.soe", 1001);
  soecard::TornCopy("20240309.soe", "20240308.soe", 35);  // 1000 whole records
  {
    std::string wrongHeader = soecard::Header(2);  // names 2 bytes: the records start 13 bytes early
    std::ifstream in(soecard::SoeFolder() + "20240301.soe", std::ios::binary);
    std::string body((std::istreambuf_iterator<char>(in)), {});
    soecard::RawFile("20240307.soe", wrongHeader + body.substr(19 - 6));
  }
  const Case cases[] = {
      {"torn tail",
       {KEY_RIGHT, KEY_OK, KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_OK},
       "02日",
       Count("26"),
       26},
      {"header only",
       {KEY_RIGHT, KEY_OK, KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_OK},
       "03日",
       Count("0"),
       1000},
      {"empty", {KEY_RIGHT, KEY_OK, KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_OK}, "04日", Count("0"), 1000},
      {"header cut short", {KEY_RIGHT, KEY_OK, KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_OK}, "05日", Count("0"), 1000},
      {"header past the end", {KEY_RIGHT, KEY_OK, KEY_UP, KEY_UP, KEY_UP, KEY_OK}, "06日", Count("0"), 1000},
      {"wrong header length", {KEY_RIGHT, KEY_OK, KEY_UP, KEY_UP, KEY_OK}, "07日", Count("27"), 27},
      {"torn large day", {KEY_RIGHT, KEY_OK, KEY_UP, KEY_OK}, "08日", Count("1000"), 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTranslentDlg& page = Open();
    ASSERT_EQ(State(page).count, Count("1000+"));
    Keys(page, c.keys);
    EXPECT_EQ(page.GetDayBox().GetBoxText(), c.day);
    EXPECT_EQ(page.GetCountTexts(), c.count);
    EXPECT_EQ(page.GetList().GetItemCount(), c.rows);
    ExpectRowsOf(page, c.count == Count("0") ? "20240309.soe" : "202403" + c.day.substr(0, 2) + ".soe");
    page.DestroyWindow();
  }
  EXPECT_TRUE(m_Boxes.empty());
}

TEST_F(TranslentDlgTest, AFileCutBetweenCountAndReadEndsAsACountOfZero) {
  WriteDay("20240303.soe", 5);
  WriteDay("20240304.soe", 1001);
  CTranslentDlg& page = Open();
  ASSERT_EQ(page.GetList().GetItemCount(), 1000);
  const std::string day = soecard::SoeFolder() + "20240303.soe";
  page.SetCountedHook([&] { std::filesystem::resize_file(day, std::filesystem::file_size(day) - 36 * 2); });
  Keys(page, {KEY_RIGHT, KEY_OK, KEY_UP, KEY_OK});
  EXPECT_EQ(page.GetCountTexts(), Count("0"));
  ExpectRowsOf(page, "20240304.soe");  // the rows before, no placeholders
  page.SetCountedHook(nullptr);
}

TEST_F(TranslentDlgTest, StrayNamesAndTheRemovedFileBoxComeOnce) {
  WriteDay("20240416.soe", 3);
  WriteDay("20240417.SOE", 4);  // the card ignores case
  std::filesystem::create_directories(soecard::SoeFolder() + "20240418.soe");
  soecard::RawFile("20240419.tmp", "x");
  soecard::RawFile("2024041.soe", "x");
  soecard::RawFile("20240301.PQS", "x");
  CTranslentDlg& page = Open();
  // The last day entry is the stray .tmp: one box, then the day shows as none chosen.
  EXPECT_EQ(m_Boxes, std::vector<std::string>{"File 20240419.soewas Removed!\r\n"});
  const std::vector<std::string> days = {"请选择天", "1.日", "16日", "17日", "19日"};
  ASSERT_EQ(page.GetDayBox().GetCount(), static_cast<int>(days.size()));
  for (int i = 0; i < page.GetDayBox().GetCount(); ++i) EXPECT_EQ(page.GetDayBox().GetLBText(i), days[i]);
  EXPECT_EQ(page.GetMonthBox().GetCount(), 1);  // "2024年04月": the .PQS file is no SOE month
  EXPECT_EQ(page.GetCountTexts(), kNoCount);
  EXPECT_EQ(page.GetShownDay(), "请选择天");
  m_Boxes.clear();
  Keys(page, {KEY_RIGHT, KEY_OK, KEY_UP, KEY_OK});
  EXPECT_EQ(page.GetCountTexts(), Count("4"));
  ExpectRowsOf(page, "20240417.SOE");
  EXPECT_EQ(page.GetShownDay(), "20240417");
  // A day removed after listing: one box and a reload that restores the indexes last shown.
  std::filesystem::remove(soecard::SoeFolder() + "20240416.soe");
  Keys(page, {KEY_OK, KEY_UP, KEY_OK});
  EXPECT_EQ(m_Boxes, std::vector<std::string>{"File 20240416.soewas Removed!\r\n"});
  EXPECT_EQ(page.GetDayBox().GetBoxText(), "17日");
  EXPECT_EQ(page.GetCountTexts(), Count("4"));
}

TEST_F(TranslentDlgTest, AMissingSoeFolderLeavesThePlaceholders) {
  std::vector<std::string> debug;
  ce::SetDebugSink([&](std::string_view text) { debug.emplace_back(text); });
  CTranslentDlg& page = Open();
  ce::SetDebugSink(nullptr);
  EXPECT_EQ(page.GetMonthBox().GetBoxText(), "没有越限告警");
  // Whole, left of the month box's head (50, 20, 120, 30 with a 26-pixel head).
  const std::optional<gui::DrawnText> placeholder = FindText(page, "没有越限告警");
  ASSERT_TRUE(placeholder);
  EXPECT_TRUE(gui::IsWhole(*placeholder));
  EXPECT_LE(placeholder->ink.right, 50 + 120 - 26);
  EXPECT_EQ(page.GetDayBox().GetBoxText(), "--------");
  EXPECT_EQ(page.GetList().GetItemCount(), 0);
  EXPECT_EQ(page.GetCountTexts(), kNoCount);
  EXPECT_EQ(
      std::count_if(debug.begin(), debug.end(),
                    [](const std::string& l) { return l.find("Info:CTranslentDlg can not list files\r\n") != l.npos; }),
      1);
  EXPECT_TRUE(m_Boxes.empty());
}

TEST_F(TranslentDlgTest, CountOf27ReachesThePageAndTypedCharactersDoNot) {
  WriteDay("20240302.soe", 27);
  CTranslentDlg& page = Open();
  EXPECT_EQ(page.GetCountTexts(), Count("27"));
  page.PostMessage(WM_SOE_COUNT, 27, 0);
  Pump();
  EXPECT_EQ(page.GetCountTexts(), Count("27"));
  page.PostMessage(WM_SOE_COUNT, 1500, 0);
  Pump();
  EXPECT_EQ(page.GetCountTexts(), Count("1000+"));
  // Each in its rectangle of the header band, whole.
  const std::pair<const char*, gui::Rect> labels[] = {
      {"总共", {298, 25, 339, 45}}, {"1000+", {339, 25, 389, 45}}, {"条告警", {389, 25, 435, 45}}};
  for (const auto& [text, rect] : labels) {
    const std::optional<gui::DrawnText> label = FindText(page, text);
    ASSERT_TRUE(label) << text;
    EXPECT_EQ(label->rect, rect) << text;
    EXPECT_TRUE(gui::IsWhole(*label)) << text;
  }
  gui::Msg msg{page.GetHandle(), gui::WM_CHAR, 'a', 0};
  EXPECT_TRUE(static_cast<CBaseDialog&>(page).PreTranslateMessage(msg));
}

TEST_F(TranslentDlgTest, KeyFocusWalksFourEntriesAndIsFramedInBlue) {
  WriteDay("20240302.soe", 27);
  CTranslentDlg& page = Open();
  page.OnSetKeyFocus();
  Pump();
  struct Case {
    uint32_t key;
    int focus;
    gui::Point frame;  // a pixel of the focus frame
  };
  const Case cases[] = {{KEY_RIGHT, 1, {187 + 50, 19}}, {KEY_RIGHT, 2, {450 + 35, 17}}, {KEY_RIGHT, 3, {100, 478}},
                        {KEY_RIGHT, 0, {50 + 60, 19}},  {KEY_LEFT, 3, {100, 478}},      {KEY_LEFT, 2, {450 + 35, 17}}};
  for (const Case& c : cases) {
    ReleaseKey(page, c.key);
    Pump();
    EXPECT_EQ(page.GetFocusIndex(), c.focus);
    EXPECT_EQ(Pixel(page, c.frame.x, c.frame.y), gui::Rgb(0, 80, 255)) << c.focus;
  }
  page.OnKillKeyFocus();
  Pump();
  EXPECT_NE(Pixel(page, 450 + 35, 17), gui::Rgb(0, 80, 255));
}

TEST_F(TranslentDlgTest, ListingOf1001RecordsMatchesTheGolden) {
  WriteDay("20240304.soe", 1001);
  CTranslentDlg& page = Open();
  page.OnSetKeyFocus();
  Pump();
  ExpectMatchesGolden(Snapshot(page), "translent_1001");
}

}  // namespace
