// The live pages in the running program (in-process, fast pace): opened with the tree keys and
// by taps on the tree; on an open page the keys stay with the tree, so arrow and OK key-ups
// change nothing on the page (right writes the default debug line), back keeps the keys on the
// tree and a tap on the page changes nothing shown.
#include <gtest/gtest.h>

#include <vector>

#include "screens/live/fluct_flick.h"
#include "screens/live/monitor_dlg.h"
#include "screens/live/power_and_energe_dlg.h"
#include "program_fixture.h"
#include "screens/live/real_first_dlg.h"
#include "screens/live/unbalence_dlg.h"

namespace {

// What an open page shows: which page, whether it is visible, its view.
struct Shown {
  CBaseDialog* page;
  bool visible;
  int view;
  bool operator==(const Shown&) const = default;
};

class LivePagesKeysTest : public screentest::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    StartProgram();
  }
  Shown Now() {
    CBaseDialog* page = Center().GetCurrentPage();
    int view = -1;
    if (page == Center().GetMonitorPage()) view = Center().GetMonitorPage()->GetView();
    if (page == Center().GetFlickerPage()) view = Center().GetFlickerPage()->GetView();
    if (page == Center().GetUnbalancePage()) view = Center().GetUnbalancePage()->GetViewMode();
    return {page, page && page->IsWindowVisible(), view};
  }
  Shown Expected(int item) {
    switch (item) {
      case 2: return {Center().GetMonitorPage(), true, CMonitorDlg::kAllView};
      case 3: return {Center().GetMonitorPage(), true, CMonitorDlg::kVoltageView};
      case 4: return {Center().GetMonitorPage(), true, CMonitorDlg::kCurrentView};
      case 10: return {Center().GetRealValuePage(), true, -1};
      case 41: return {Center().GetFlickerPage(), true, 1};
      case 42: return {Center().GetFlickerPage(), true, 0};
      case 50: return {Center().GetPowerPage(), true, -1};
      case 61: return {Center().GetUnbalancePage(), true, 1};
      default: return {Center().GetUnbalancePage(), true, 0};
    }
  }
};

TEST_F(LivePagesKeysTest, TreeKeysOpenThePagesWhoseKeysChangeNothing) {
  gui::CWnd* tree = &Frame().GetNaviTree();
  for (int item : {2, 3, 4, 10, 41, 42, 50, 61, 62}) {
    SCOPED_TRACE(item);
    OpenItem(item);
    const Shown opened = Now();
    ASSERT_EQ(opened, Expected(item));
    EXPECT_EQ(Frame().GetKeyTargetWnd(), tree);
    Debug().Take();
    Press(KEY_RIGHT);
    EXPECT_EQ(Debug().Take("Not Implement CkeyEvent OnKeyRight").size(), 1u);
    for (uint32_t key : {KEY_LEFT, KEY_UP, KEY_DOWN, KEY_OK}) Press(key);  // the cursor back on the item, OK again
    EXPECT_EQ(Now(), opened);
    Press(KEY_BACK);
    EXPECT_EQ(Frame().GetKeyTargetWnd(), tree);
    const gui::Rect area = opened.page->GetWindowRect();
    TapAt({(area.left + area.right) / 2, (area.top + area.bottom) / 2});
    EXPECT_EQ(Now(), opened);
    EXPECT_EQ(gui::CWnd::GetActiveWindow(), static_cast<gui::CWnd*>(&Frame()));
  }
}

TEST_F(LivePagesKeysTest, TapsOnTheTreeOpenThePages) {
  const struct {
    std::vector<int> taps;
    int item;
  } paths[] = {{{1, 3}, 3}, {{10}, 10}, {{40, 41}, 41}, {{42}, 42}, {{50}, 50}, {{60, 61}, 61}, {{62}, 62}};
  for (const auto& path : paths) {
    SCOPED_TRACE(path.item);
    for (int id : path.taps) TapItem(id);
    EXPECT_EQ(Now(), Expected(path.item));
  }
  // 61 and 62 again on their open page: nothing new.
  for (int item : {62, 61}) {
    if (Now() != Expected(item)) TapItem(item);
    const Shown opened = Now();
    TapAt(ItemCentre(item));
    EXPECT_EQ(Now(), opened) << item;
  }
}

}  // namespace
