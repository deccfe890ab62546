// The statistics review in the whole main window: navigation item 71 opens it with the keys on
// it, OK on a quantity shows the view of the chosen day over the page, back returns to the lists
// and then the keys to the tree.
#include <gtest/gtest.h>

#include "program_fixture.h"
#include "statistics_card.h"
#include "screens/review/statistics_review_dlg.h"

namespace {

class StatisticsReviewProgramTest : public screentest::ProgramTest {};

TEST_F(StatisticsReviewProgramTest, ItemSeventyOneToAViewAndBack) {
  screentest::WriteSyntheticDay("20240315", 96);
  StartProgram();
  ASSERT_TRUE(Frame().OnItemClicked(71));
  Settle();
  CStatisticsReviewDlg* page = Center().GetStatisticsPage();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->IsShown());
  EXPECT_EQ(Frame().GetKeyTargetWnd(), static_cast<gui::CWnd*>(page));
  EXPECT_EQ(page->GetMonthBox().GetLBText(0), "2024年03月");
  // The instrument's own day, when it has written one yet, comes last; choose March's day.
  Press(KEY_RIGHT);
  Press(KEY_RIGHT);
  Press(KEY_RIGHT);
  Press(KEY_OK);
  while (page->GetMonthBox().GetCurSel() > 0) Press(KEY_UP);
  Press(KEY_OK);
  ASSERT_EQ(page->GetDayBox().GetBoxText(), "15日");
  Press(KEY_DOWN);  // from the month selector to the right column: voltage unbalance
  Press(KEY_OK);
  CShowStatisticsWaveCtrl* view = page->GetView();
  ASSERT_TRUE(view->IsWindowVisible());
  EXPECT_EQ(view->GetChart().GetTitle(), "电压不平衡度");
  EXPECT_EQ(view->GetPointCount(), 96);
  Press(KEY_BACK);
  EXPECT_FALSE(view->IsShown());
  EXPECT_EQ(Frame().GetKeyTargetWnd(), static_cast<gui::CWnd*>(page));
  Press(KEY_BACK);
  EXPECT_EQ(Frame().GetKeyTargetWnd(), static_cast<gui::CWnd*>(&Frame().GetNaviTree()));
}

}  // namespace
