// The SOE event list inside the main window: opened from its tree item over a card written by
// the SOE writer, driven by the front-panel keys, the program ended with F4 while the list
// thread reads a day of 100,000 records; and the days of two months that the running program
// writes when frequency steps cross a month's end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "ce/time.h"
#include "program_fixture.h"
#include "soe_card.h"
#include "translent_dlg.h"

namespace {

class TranslentProgramTest : public screentest::ProgramTest {
 protected:
  void Settle(CTranslentDlg& page) {
    Desk().AnswerSendsUntil([&] { return page.IsListingSettled(); });
    Pump();
  }
};

TEST_F(TranslentProgramTest, EventListFromItsTreeItemThenF4WhileListing) {
  soecard::WriteDay("20240303.soe", 27);
  soecard::WriteDay("20240304.soe", 100000);
  StartProgram();
  CTranslentDlg* page = Center().GetEventListPage();
  ASSERT_NE(page, nullptr);
  OpenItem(73);
  Settle(*page);
  EXPECT_TRUE(page->IsShown());
  EXPECT_EQ(Frame().GetKeyTargetWnd(), page);
  EXPECT_EQ(page->GetDayBox().GetBoxText(), "04日");
  EXPECT_EQ(page->GetCountTexts(), (std::vector<std::string>{"总共", "1000+", "条告警"}));
  const soecard::ExpectedRows expected = soecard::ReadWithPython("20240304.soe");
  ASSERT_EQ(expected.count, 100000);
  ASSERT_EQ(page->GetList().GetItemCount(), 1000);
  const std::vector<SoeRecord> records = page->GetRecords();
  for (int row : {0, 1, 500, 999}) EXPECT_EQ(soecard::RowLine(row + 1, records[999 - row]), expected.lines[row]);

  // The day of 27 with the keys: right to the day selector, open, up, commit.
  for (uint32_t key : {KEY_RIGHT, KEY_OK, KEY_UP, KEY_OK}) Press(key);
  Settle(*page);
  EXPECT_EQ(page->GetCountTexts(), (std::vector<std::string>{"总共", "27", "条告警"}));
  EXPECT_EQ(page->GetList().GetItemText(0, 0), "1");

  // Back to the large day and, while it is read, F4 ends the program.
  for (uint32_t key : {KEY_OK, KEY_DOWN, KEY_OK}) Press(key);
  Press(KEY_EXIT);
  EXPECT_EQ(Center().GetEventListPage(), nullptr);  // released: its list thread ended
}

// The clock starts 20 s before midnight on 31 March; the frequency leaves its limits for 6 s
// every 30 s, so the core's SOE writer fills the last day of March and the first of April.
TEST_F(TranslentProgramTest, DaysOfTwoMonthsWrittenByTheRunningProgram) {
  std::ifstream shipped(KX_SHIPPED_SCENARIO, std::ios::binary);
  const std::string scenario((std::istreambuf_iterator<char>(shipped)), {});
  WriteScenario(scenario + "\n[events]\nevent = freqstep start=10 duration=6 frequency=50.5 every=30\n");
  SYSTEMTIME start{};
  start.wYear = 2024, start.wMonth = 3, start.wDay = 31, start.wHour = 23, start.wMinute = 59, start.wSecond = 40;
  ASSERT_TRUE(ce::SetLocalTime(start));
  StartProgram();
  auto written = [&] {
    for (const char* day : {"20240331.soe", "20240401.soe"})
      if (!std::filesystem::exists(soecard::SoeFolder() + day) || soecard::ReadWithPython(day).count < 2) return false;
    return true;
  };
  // Bounded: each wait runs the program for 25 more waveform notices of the page on show.
  for (int i = 0; i < 200 && !written(); ++i)
    ASSERT_TRUE(WaitForNotices(*Center().GetCurrentPage(), WM_WAVE_UPDATE, 25));
  ASSERT_TRUE(written());

  // Made at start-up, before any SOE file: showing it does not reload, the update button does.
  OpenItem(73);
  CTranslentDlg* page = Center().GetEventListPage();
  EXPECT_EQ(page->GetMonthBox().GetBoxText(), "没有越限告警");
  for (uint32_t key : {KEY_RIGHT, KEY_RIGHT, KEY_OK}) Press(key);
  Settle(*page);
  // The update returns to the indexes last shown: the first month, no day chosen.
  EXPECT_EQ(page->GetMonthBox().GetCount(), 2);
  EXPECT_EQ(page->GetMonthBox().GetBoxText(), "2024年03月");
  EXPECT_EQ(page->GetDayBox().GetBoxText(), "请选择天");
  // April with the keys, then its day.
  for (uint32_t key : {KEY_LEFT, KEY_LEFT, KEY_OK, KEY_DOWN, KEY_OK, KEY_RIGHT, KEY_OK, KEY_DOWN, KEY_OK}) Press(key);
  Settle(*page);
  EXPECT_EQ(page->GetMonthBox().GetBoxText(), "2024年04月");
  EXPECT_EQ(page->GetDayBox().GetBoxText(), "01日");
  const soecard::ExpectedRows april = soecard::ReadWithPython("20240401.soe");
  ASSERT_GE(april.count, 2);
  const std::vector<SoeRecord> records = page->GetRecords();
  ASSERT_EQ(static_cast<int>(records.size()), std::min(april.count, 1000));
  EXPECT_EQ(soecard::RowLine(1, records.back()), april.lines[0]);

  // March with the keys: open the month list, up, commit; then its only day.
  for (uint32_t key : {KEY_LEFT, KEY_OK, KEY_UP, KEY_OK, KEY_RIGHT, KEY_OK, KEY_DOWN, KEY_OK}) Press(key);
  Settle(*page);
  EXPECT_EQ(page->GetMonthBox().GetBoxText(), "2024年03月");
  EXPECT_EQ(page->GetDayBox().GetBoxText(), "31日");
  const soecard::ExpectedRows marchRows = soecard::ReadWithPython("20240331.soe");
  EXPECT_EQ(page->GetCountTexts()[1], std::to_string(marchRows.count));
  EXPECT_EQ(page->GetList().GetItemText(0, 1), marchRows.lines[0].substr(marchRows.lines[0].find(' ') + 1, 12));
}

}  // namespace
