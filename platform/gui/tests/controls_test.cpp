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
#include "gui_fixture.h"

namespace gui::test {
namespace {

constexpr int kDialogId = 100;
enum { kLabel = 10, kOk, kCheck, kRadio1, kRadio2, kEdit, kList, kView, kGroup, kOwner };

const DialogTemplate kTemplate{
    kDialogId,
    "控件",
    0,
    {0, 0, 228, 146},
    20,
    400,
    {
        {kLabel, kClassStatic, "电压 Voltage 220.0 V", SS_LEFT, {4, 4, 100, 12}},
        {kGroup, kClassButton, "接线方式", BS_GROUPBOX, {4, 14, 100, 46}},
        {kRadio1, kClassButton, "三相四线", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, {8, 23, 96, 33}},
        {kRadio2, kClassButton, "三相三线", BS_AUTORADIOBUTTON, {8, 34, 96, 44}},
        {kCheck, kClassButton, "启用录波", BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, {4, 49, 100, 59}},
        {kEdit, kClassEdit, "192.168.1.10", WS_BORDER | WS_TABSTOP, {4, 62, 100, 73}},
        {kList, kClassListBox, "", LBS_NOTIFY | WS_BORDER | WS_TABSTOP, {4, 76, 100, 120}},
        {kView, kClassListView, "", LVS_SINGLESEL | WS_TABSTOP, {106, 4, 224, 120}},
        {kOwner, kClassButton, "", BS_OWNERDRAW | WS_TABSTOP, {4, 126, 100, 140}},
        {kOk, kClassButton, "确定", BS_DEFPUSHBUTTON | WS_TABSTOP, {106, 126, 150, 140}},
    }};

// The test dialog: records notifications and draws the owner-drawn button.
class CTestDialog : public CDialog {
 public:
  CTestDialog() : CDialog(kDialogId, nullptr) {}
  bool OnInitDialog() override {
    auto* list = static_cast<CListBox*>(GetDlgItem(kList));
    for (const char* s : {"A相电压", "B相电压", "C相电压", "零序电压", "频率", "闪变", "谐波"}) list->AddString(s);
    auto* view = static_cast<CListCtrl*>(GetDlgItem(kView));
    view->InsertColumn(0, "序号", LVCFMT_LEFT, 60);
    view->InsertColumn(1, "事件", LVCFMT_LEFT, 140);
    for (int i = 0; i < 20; ++i) {
      view->InsertItem(i, std::to_string(i + 1));
      view->SetItemText(i, 1, i % 2 ? "电压暂降" : "电压暂升");
    }
    static_cast<CButton*>(GetDlgItem(kRadio1))->SetCheck(BST_CHECKED);
    return true;
  }
  bool OnCommand(int id, int code, CWnd* control) override {
    log.push_back("cmd " + std::to_string(id) + "/" + std::to_string(code));
    return CDialog::OnCommand(id, code, control);
  }
  bool OnNotify(int id, NotifyHeader* hdr, LRESULT* result) override {
    if (hdr->code == LVN_ITEMCHANGED) {
      auto* c = reinterpret_cast<ListViewChange*>(hdr);
      log.push_back("lv " + std::to_string(c->item) + " " + std::to_string(c->oldState) + "->" + std::to_string(c->newState));
    }
    return false;
  }
  void OnDrawItem(int id, DrawItemInfo& info) override {
    info.dc->GradientFill(info.rcItem, Rgb(0, 60, 120), Rgb(0, 0, 0), true);
    info.dc->SetTextColor(Rgb(255, 255, 255));
    info.dc->SetBkMode(BkMode::Transparent);
    info.dc->DrawText("自绘按钮", &info.rcItem, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  void OnOK() override { log.push_back("ok"); }
  std::vector<std::string> log;
};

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
  view.Scroll(-100);
  EXPECT_EQ(view.GetTopIndex(), 0);
  // Touching the header does not change the selection.
  int selected = view.GetNextSelected();
  Tap(view.ClientToScreen({5, 5}));
  EXPECT_EQ(view.GetNextSelected(), selected);
}

// Compares the frame with the reference image; with KX_UPDATE_GOLDEN=1 writes the reference
// instead. On a mismatch the frame is written beside the reference as *_err.png.
void ExpectMatchesGolden(const CBitmap& frame, const std::string& name) {
  std::string path = std::string(KXGUI_GOLDEN_DIR) + "/" + name + ".png";
  if (const char* update = std::getenv("KX_UPDATE_GOLDEN"); update && std::string(update) == "1") {
    ASSERT_TRUE(frame.SavePng(path));
    return;
  }
  CBitmap golden = CBitmap::LoadPng(path);
  ASSERT_FALSE(golden.IsNull()) << "missing reference " << path << " (run with KX_UPDATE_GOLDEN=1)";
  ASSERT_EQ(golden.GetSize(), frame.GetSize());
  int differing = 0;
  Point first{-1, -1};
  for (int y = 0; y < frame.GetSize().cy; ++y)
    for (int x = 0; x < frame.GetSize().cx; ++x) {
      Color a = frame.GetPixel(x, y), b = golden.GetPixel(x, y);
      if (std::abs(a.r - b.r) > 8 || std::abs(a.g - b.g) > 8 || std::abs(a.b - b.b) > 8) {
        if (differing++ == 0) first = {x, y};
      }
    }
  // Up to 0.5 % of the pixels may differ (glyph hinting between FreeType builds).
  int allowed = frame.GetSize().cx * frame.GetSize().cy / 200;
  if (differing > allowed) {
    frame.SavePng(std::string(KXGUI_GOLDEN_DIR) + "/" + name + "_err.png");
    FAIL() << differing << " pixels differ, first at " << first.x << "," << first.y;
  }
}

TEST_F(ControlsTest, RendersEveryControlLikeTheReference) {
  Item<CListCtrl>(kView).SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  Item<CListBox>(kList).SetCurSel(1);
  Item<CButton>(kCheck).SetCheck(BST_CHECKED);
  Pump();
  ExpectMatchesGolden(Desk().Frame(), "controls_dialog");
}

}  // namespace
}  // namespace gui::test
