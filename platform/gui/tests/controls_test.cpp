// The standard controls in a dialog built from a template: behaviour through injected keys and
// touches, and one rendered snapshot compared with a reference image.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gui/button.h"
#include "gui/dialog.h"
#include "gui/edit.h"
#include "gui/listbox.h"
#include "gui/listview.h"
#include "gui/static_control.h"
#include "golden_image.h"
#include "gui_fixture.h"
#include "test_dialog.h"

namespace gui::test {
namespace {

class ControlsTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    RegisterDialogTemplate(kTemplate);
    ASSERT_TRUE(dlg.Create(true));
    Pump();
  }
  void TearDown() override {
    dlg.DestroyWindow();
    GuiTest::TearDown();
  }
  template <typename T>
  T& Item(int id) {
    return *static_cast<T*>(dlg.GetDlgItem(id));
  }
  Point Centre(int id) {
    Rect r = dlg.GetDlgItem(id)->GetWindowRect();
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  CTestDialog dlg;
};

TEST_F(ControlsTest, TemplatePlacesControlsInDialogUnits) {
  // Base units of the 20 px face: x = 8 du -> pixels by the average letter width.
  Rect label = dlg.GetDlgItem(kLabel)->GetRectInParent();
  EXPECT_EQ(label, DialogUnitsToPixels({4, 4, 100, 12}, dlg.GetFont()));
  EXPECT_EQ(label.top, (4 * 20 + 4) / 8);
  EXPECT_EQ(dlg.GetDlgItem(kOk)->GetWindowText(), "确定");
  EXPECT_EQ(CWnd::GetFocus(), dlg.GetDlgItem(kRadio1));  // the first tab stop
}

TEST_F(ControlsTest, ButtonsClickCheckAndKeepRadioGroups) {
  Tap(Centre(kRadio2));
  EXPECT_EQ(Item<CButton>(kRadio1).GetCheck(), BST_UNCHECKED);
  EXPECT_EQ(Item<CButton>(kRadio2).GetCheck(), BST_CHECKED);
  EXPECT_EQ(Item<CButton>(kCheck).GetCheck(), BST_UNCHECKED);  // another group
  Tap(Centre(kCheck));
  EXPECT_EQ(Item<CButton>(kCheck).GetCheck(), BST_CHECKED);
  // Press inside, release outside: no click.
  Desk().InjectTouch(Centre(kCheck), TouchAction::Down);
  Desk().InjectTouch({5, 470}, TouchAction::Up);
  Pump();
  EXPECT_EQ(Item<CButton>(kCheck).GetCheck(), BST_CHECKED);
  EXPECT_EQ(dlg.log, (std::vector<std::string>{"cmd 14/0", "cmd 12/0"}));
  // Enter on a non-button control presses the default button (its own id).
  Item<CEdit>(kEdit).SetFocus();
  Key(VK_RETURN);
  EXPECT_EQ(dlg.log.back(), "cmd 11/0");
  // Escape cancels, which the dialog reports as IDCANCEL.
  Key(VK_ESCAPE);
  EXPECT_EQ(dlg.log.back(), "cmd 2/0");
}

TEST_F(ControlsTest, EditMovesTheCaretKeepsItsLimitAndBlinks) {
  CEdit& edit = Item<CEdit>(kEdit);
  edit.SetWindowText("12");
  edit.SetLimitText(4);
  edit.SetFocus();
  Key(VK_END);
  EXPECT_EQ(edit.GetCaret(), 2);
  for (uint32_t c : {'3', '4', '5'}) Desk().InjectChar(c);
  Pump();
  EXPECT_EQ(edit.GetWindowText(), "1234");  // '5' refused at the limit
  Key(VK_LEFT);
  Key(VK_LEFT);
  Desk().InjectChar(VK_BACK);
  Pump();
  EXPECT_EQ(edit.GetWindowText(), "134");
  EXPECT_EQ(edit.GetCaret(), 1);
  Desk().InjectChar(U'电');
  Pump();
  EXPECT_EQ(edit.GetWindowText(), "1电34");
  EXPECT_EQ(edit.GetCaret(), 2);
  // EN_CHANGE per change (code 0x300 = 768), EN_MAXTEXT (0x501 = 1281) once.
  int changes = 0, maxed = 0;
  for (const std::string& s : dlg.log) {
    changes += s == "cmd 15/768";
    maxed += s == "cmd 15/1281";
  }
  EXPECT_EQ(changes, 4);  // '3', '4', back, '电'; the refused '5' changes nothing
  EXPECT_EQ(maxed, 1);
  EXPECT_TRUE(edit.IsCaretShown());
  Desk().AdvanceTime(500);
  EXPECT_FALSE(edit.IsCaretShown());
  Desk().AdvanceTime(500);
  EXPECT_TRUE(edit.IsCaretShown());
  Item<CButton>(kOk).SetFocus();
  EXPECT_FALSE(edit.IsCaretShown());
}

TEST_F(ControlsTest, ListBoxSelectsByKeysAndTouchAndScrolls) {
  CListBox& list = Item<CListBox>(kList);
  list.SetFocus();
  Key(VK_DOWN);  // nothing selected yet: selects the top item
  EXPECT_EQ(list.GetCurSel(), 0);
  Key(VK_END);
  EXPECT_EQ(list.GetCurSel(), 6);
  EXPECT_EQ(list.GetTopIndex(), 7 - list.VisibleCount());
  Key(VK_HOME);
  EXPECT_EQ(list.GetTopIndex(), 0);
  Rect second = list.GetItemRect(1);
  Tap(list.ClientToScreen({second.left + 5, second.top + 2}));
  EXPECT_EQ(list.GetCurSel(), 1);
  EXPECT_EQ(list.GetText(1), "B相电压");
  list.DeleteString(0);
  EXPECT_EQ(list.GetCurSel(), 0);
  EXPECT_EQ(std::count(dlg.log.begin(), dlg.log.end(), "cmd 16/1"), 4);  // LBN_SELCHANGE per change
}

TEST_F(ControlsTest, ListViewSelectionNotifiesAndScrollsIntoView) {
  CListCtrl& view = Item<CListCtrl>(kView);
  view.SetFocus();
  Key(VK_DOWN);
  EXPECT_EQ(view.GetNextSelected(), 0);
  dlg.log.clear();
  Key(VK_DOWN);
  EXPECT_EQ(dlg.log, (std::vector<std::string>{"lv 0 3->1", "lv 0 1->0", "lv 1 0->3"}));
  Key(VK_END);
  EXPECT_EQ(view.GetNextSelected(), 19);
  EXPECT_EQ(view.GetTopIndex(), 20 - view.GetCountPerPage());
  EXPECT_EQ(view.GetNextSelected(19), -1);  // single selection
  Rect row = view.GetItemRect(view.GetTopIndex() + 1);
  Tap(view.ClientToScreen({row.left + 3, row.top + 3}));
  EXPECT_EQ(view.GetNextSelected(), view.GetTopIndex() + 1);
  EXPECT_EQ(view.GetItemText(3, 1), "电压暂降");
  view.SendMessage(WM_VSCROLL, SB_TOP);
  EXPECT_EQ(view.GetTopIndex(), 0);
  view.SendMessage(WM_VSCROLL, SB_PAGEDOWN);
  EXPECT_EQ(view.GetTopIndex(), std::min(view.GetCountPerPage(), view.GetScrollLimit(true)));
  view.SendMessage(WM_VSCROLL, MakeWParam(SB_THUMBTRACK, 500));  // clamped to the limit
  EXPECT_EQ(view.GetTopIndex(), view.GetScrollLimit(true));
  EXPECT_EQ(view.GetScrollLimit(true), 20 - view.GetCountPerPage());
  view.Scroll(0, -100 * view.GetRowHeight());
  EXPECT_EQ(view.GetTopIndex(), 0);
  // Touching the header does not change the selection.
  int selected = view.GetNextSelected();
  Tap(view.ClientToScreen({5, 5}));
  EXPECT_EQ(view.GetNextSelected(), selected);
}

TEST_F(ControlsTest, ListViewScrollsSidewaysWhenColumnsAreWider) {
  CListCtrl& view = Item<CListCtrl>(kView);
  EXPECT_EQ(view.GetScrollLimit(false), 0);
  view.InsertColumn(2, "说明", LVCFMT_LEFT, 300);
  int limit = 60 + 140 + 300 - view.GetClientRect().Width();
  EXPECT_EQ(view.GetScrollLimit(false), limit);
  Rect before = view.GetSubItemRect(0, 1);
  view.SendMessage(WM_HSCROLL, SB_LINEDOWN);
  EXPECT_EQ(view.GetScrollPos(false), 10);
  EXPECT_EQ(view.GetSubItemRect(0, 1), before.Offset(-10, 0));
  EXPECT_EQ(view.GetHeaderCtrl()->GetItemRect(1),
            (Rect{before.left - 10, 0, before.right - 10, view.GetHeaderCtrl()->GetClientRect().Height()}));
  view.SendMessage(WM_HSCROLL, SB_BOTTOM);
  EXPECT_EQ(view.GetScrollPos(false), limit);
  view.SendMessage(WM_HSCROLL, SB_PAGEDOWN);
  EXPECT_EQ(view.GetScrollPos(false), limit);
  view.SendMessage(WM_HSCROLL, SB_PAGEUP);
  EXPECT_EQ(view.GetScrollPos(false), std::max(0, limit - view.GetClientRect().Width()));
}

TEST_F(ControlsTest, RendersEveryControlLikeTheReference) {
  Item<CListCtrl>(kView).SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  Item<CListBox>(kList).SetCurSel(1);
  Item<CButton>(kCheck).SetCheck(BST_CHECKED);
  Pump();
  ExpectMatchesGolden(Desk().Frame(), "controls_dialog");
}

// The parent's colour answer for an owner-drawn button: its brush erases the button and its text
// colour is the one the owner draws with.
class ColouredOwnerDialog : public CTestDialog {
 public:
  const CBrush* OnCtlColor(CDC& dc, CWnd* control, CtlColorKind kind) override {
    if (!control || control->GetDlgCtrlID() != kOwner) return nullptr;
    dc.SetTextColor(Rgb(1, 2, 3));
    return &brush;
  }
  void OnDrawItem(int id, DrawItemInfo& info) override { ownerTextColor = info.dc->GetTextColor(); }
  CBrush brush = CBrush::Solid(Rgb(0, 80, 255));
  Color ownerTextColor;
};

TEST(OwnerDrawnButtonTest, TakesBrushAndTextColourFromItsParent) {
  CTestClock clock;
  ASSERT_TRUE(CDesktop::Start(std::make_unique<CHeadlessBackend>(), &clock));
  RegisterDialogTemplate(kTemplate);
  {
    ColouredOwnerDialog dlg;
    ASSERT_TRUE(dlg.Create(true));
    CDesktop::Get()->PumpPending();
    Rect r = dlg.GetDlgItem(kOwner)->GetWindowRect();
    EXPECT_EQ(CDesktop::Get()->Frame().GetPixel((r.left + r.right) / 2, (r.top + r.bottom) / 2), Rgb(0, 80, 255));
    EXPECT_EQ(dlg.ownerTextColor, Rgb(1, 2, 3));
    dlg.DestroyWindow();
  }
  CDesktop::Stop();
}

}  // namespace
}  // namespace gui::test
