// The SOE event list inside the main window: opened from its tree item over a card written by
// the SOE writer, driven by the front-panel keys, the program ended with F4 while the list
// thread reads a day of 100,000 records; and the days of two months that the running program
// writes when frequency steps cross a month's end.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ce/time.h"
#include "program_fixture.h"
#include "recording/soe_data.h"
#include "soe_card.h"
#include "screens/review/translent_dlg.h"

namespace {

class TranslentProgramTest : public screentest::ProgramTest {
 protected:
  // Serves the list thread's sends until it has answered the last request, then handles what
  // it posted; both bounded (the board keeps the queue busy).
  void Settle(CTranslentDlg& page) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    Desk().AnswerSendsUntil([&] { return page.IsListingSettled() || std::chrono::steady_clock::now() > end; });
    ASSERT_TRUE(page.IsListingSettled()) << "the list thread did not answer within 60 s";
    ProgramTest::Settle();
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

// The rows equal the python reader's records of `day`. The running program may have appended
// to the day since it was listed: the rows are then the records the file held at the listing,
// its oldest ones.
void ExpectRowsOfGrowingDay(CTranslentDlg& page, const std::string& day) {
  const std::vector<SoeRecord> records = page.GetRecords();
  const int listed = static_cast<int>(records.size());
  ASSERT_GT(listed, 0) << day;
  ASSERT_LT(listed, 1000) << day;
  EXPECT_EQ(page.GetCountTexts()[1], std::to_string(listed)) << day;
  const soecard::ExpectedRows expected = soecard::ReadWithPython(day, 100000);
  ASSERT_GE(expected.count, listed) << day;
  const int added = expected.count - listed;
  for (int row = 0; row < listed; ++row) {
    const std::string& line = expected.lines[static_cast<size_t>(added + row)];
    EXPECT_EQ(soecard::RowLine(added + row + 1, records[static_cast<size_t>(listed - 1 - row)]), line) << day;
    EXPECT_EQ(page.GetList().GetItemText(row, 0), std::to_string(row + 1)) << day;
    EXPECT_EQ(page.GetList().GetItemText(row, 1), line.substr(line.find(' ') + 1, 12)) << day;
  }
}

// The frequency leaves its limits for 2 s every 4 s. The device clock is set to 31 March
// before the start and, once the converter drives it (the real-time start-up before its first
// read takes a varying time), to 20 s before midnight: the core's SOE writer fills the last day
// of March and the first of April.
TEST_F(TranslentProgramTest, DaysOfTwoMonthsWrittenByTheRunningProgram) {
  std::ifstream shipped(KX_SHIPPED_SCENARIO, std::ios::binary);
  const std::string scenario((std::istreambuf_iterator<char>(shipped)), {});
  WriteScenario(scenario + "\n[events]\nevent = freqstep start=1 duration=2 frequency=50.5 every=4\n");
  SYSTEMTIME clock{};
  clock.wYear = 2024, clock.wMonth = 3, clock.wDay = 31, clock.wHour = 12;
  ASSERT_TRUE(ce::SetLocalTime(clock));
  StartProgram();
  ASSERT_TRUE(WaitForNotice(*Center().GetCurrentPage(), WM_WAVE_UPDATE, [] { return ce::IsSimulatedClock(); }));
  clock.wHour = 23, clock.wMinute = 59, clock.wSecond = 40;
  ASSERT_TRUE(ce::SetLocalTime(clock));
  auto written = [] { return SOEDATA().GetRecordCount("20240401.soe") >= 2; };
  ASSERT_TRUE(WaitForNotice(*Center().GetCurrentPage(), WM_WAVE_UPDATE, written, 120000));
  ASSERT_GE(SOEDATA().GetRecordCount("20240331.soe"), 2);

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
  ExpectRowsOfGrowingDay(*page, "20240401.soe");

  // March with the keys: open the month list, up, commit; then its only day.
  for (uint32_t key : {KEY_LEFT, KEY_OK, KEY_UP, KEY_OK, KEY_RIGHT, KEY_OK, KEY_DOWN, KEY_OK}) Press(key);
  Settle(*page);
  EXPECT_EQ(page->GetMonthBox().GetBoxText(), "2024年03月");
  EXPECT_EQ(page->GetDayBox().GetBoxText(), "31日");
  ExpectRowsOfGrowingDay(*page, "20240331.soe");
  EXPECT_EQ(page->GetCountTexts()[1], std::to_string(soecard::ReadWithPython("20240331.soe").count));
}

}  // namespace
