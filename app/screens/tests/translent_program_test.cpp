// The SOE event list inside the main window: opened from its tree item over a card written by
// the SOE writer, driven by the front-panel keys, and the program ended with F4 while the list
// thread reads a day of 100,000 records.
#include <gtest/gtest.h>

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

}  // namespace
