// The drop-down box and its popup list: layout by row count, selection and key handling,
// notifications to the screen, the box text, and the drawing of a closed and an open box.
#include <gtest/gtest.h>

#include "ui/combo_box_extend.h"
#include "gui/desktop.h"
#include "gui/text_record.h"
#include "gui_fixture.h"
#include "list_test_support.h"

namespace {

using namespace gui;
using listtest::CRecorder;

constexpr int kBoxId = 1200;
constexpr Rect kBoxRect{40, 40, 200, 66};  // 160 x 26
const std::string kSelect = "C" + std::to_string(kBoxId) + ":103";

class ComboBoxTest : public test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    ASSERT_TRUE(screen.CreateWindow(nullptr, {0, 0, 640, 480}, WS_VISIBLE, 0));
    ASSERT_TRUE(box.CreateWindow(&screen, kBoxRect, WS_CHILD | WS_VISIBLE, kBoxId));
    box.Initialize(6);
    Pump();
  }
  void TearDown() override {
    screen.DestroyWindow();
    GuiTest::TearDown();
  }
  void Fill(int n) {
    for (int i = 0; i < n; ++i) box.AddString("选项" + std::to_string(i));
  }
  std::vector<std::string> TakeLog() {
    Pump();
    std::vector<std::string> log = screen.log;
    screen.log.clear();
    return log;
  }
  CRecorder screen;
  CComboBoxExtend box;
};

TEST_F(ComboBoxTest, PopupSizeAndScrollBarFollowTheRowCount) {
  struct Case {
    int items, popupHeight, barWidth;
  };
  // Rows of 20 px plus 1, at most six visible; the bar shows from six rows on.
  const Case cases[] = {{0, 21, 0}, {1, 21, 0}, {3, 61, 0}, {5, 101, 0}, {6, 121, 21}, {9, 121, 21}};
  for (const Case& c : cases) {
    box.ResetContent();
    Fill(c.items);
    box.ShowDropDown();
    Pump();
    EXPECT_EQ(box.GetPopupHeight(), c.popupHeight) << c.items;
    EXPECT_EQ(box.GetPopup().GetRectInParent(),
              (Rect{kBoxRect.left, kBoxRect.bottom + 1, kBoxRect.right, kBoxRect.bottom + 1 + c.popupHeight}));
    Rect bar = box.GetPopup().GetScrollBar().GetRectInParent();
    EXPECT_EQ(bar.Width(), c.barWidth) << c.items;
    if (c.barWidth) {
      EXPECT_EQ(bar.Height(), c.popupHeight - 1);
    }
    box.HideDropDown();
  }
}

TEST_F(ComboBoxTest, AddingSelectsTheFirstItem) {
  Fill(3);
  EXPECT_EQ(box.GetCount(), 3);
  EXPECT_EQ(box.GetCurSel(), 0);
  EXPECT_EQ(box.GetBoxText(), "选项0");
  EXPECT_EQ(box.GetCurSelText(), "选项0");
  EXPECT_TRUE(TakeLog().empty());  // preselection notifies nobody
}

TEST_F(ComboBoxTest, SetCurSelIgnoresOutOfRangeIndices) {
  Fill(4);
  box.SetCurSel(2);
  struct Case {
    int index, selected;
  };
  const Case cases[] = {{-1, 2}, {4, 2}, {99, 2}, {3, 3}, {0, 0}};
  for (const Case& c : cases) {
    box.SetCurSel(c.index);
    EXPECT_EQ(box.GetCurSel(), c.selected) << c.index;
    EXPECT_EQ(box.GetBoxText(), "选项" + std::to_string(c.selected));
  }
  EXPECT_TRUE(TakeLog().empty());
  // An empty box has no selection and no text.
  box.ResetContent();
  box.SetCurSel(0);
  EXPECT_EQ(box.GetCurSel(), -1);
  EXPECT_EQ(box.GetCurSelText(), "");
  EXPECT_EQ(box.GetBoxText(), "");
}

TEST_F(ComboBoxTest, KeysMoveTheSelectionAndNotifyEachTime) {
  Fill(8);
  CListBoxScrollBar& bar = box.GetPopup().GetScrollBar();
  box.ShowDropDown();
  struct Case {
    const char* step;
    int selected;
    double scrollPosition;
  };
  const Case cases[] = {
      {"prev", 0, 0},  // already first: the position stays at 0, not -1
      {"next", 1, 1}, {"next", 2, 2}, {"prev", 1, 1}, {"next", 2, 2}, {"next", 3, 3}, {"next", 4, 4},
      {"next", 5, 5}, {"next", 6, 6}, {"next", 7, 7}, {"next", 7, 8},  // already last: the position is the item count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    if (std::string(c.step) == "prev") box.SelectPrev();
    else box.SelectNext();
    EXPECT_EQ(box.GetCurSel(), c.selected);
    EXPECT_EQ(bar.GetPosition(), c.scrollPosition);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{kSelect});
  }
  // Any key that reaches the list notifies, the box text changes only on commit.
  box.GetPopup().GetList().SendMessage(WM_KEYDOWN, 'A', 0);
  EXPECT_EQ(TakeLog(), std::vector<std::string>{kSelect});
  EXPECT_EQ(box.GetBoxText(), "选项0");
  box.CommitSelection();
  EXPECT_EQ(box.GetBoxText(), "选项7");
  EXPECT_FALSE(box.IsDroppedDown());
  EXPECT_EQ(TakeLog(), std::vector<std::string>{kSelect});
}

TEST_F(ComboBoxTest, CommitOnAnEmptyBoxStillNotifies) {
  box.ShowDropDown();
  box.CommitSelection();
  EXPECT_EQ(box.GetBoxText(), "");
  EXPECT_EQ(TakeLog(), std::vector<std::string>{kSelect});
}

TEST_F(ComboBoxTest, FindStringTakesItemZeroWhateverTheStart) {
  for (const char* t : {"a", "b", "a", "c", "b", "a", "d"}) box.AddString(t);
  struct Case {
    int start;
    const char* text;
    int found;
  };
  const Case cases[] = {{-1, "a", 0}, {5, "a", 0},  {0, "b", 1},  {1, "b", 4}, {4, "b", -1},
                        {5, "d", 6},  {6, "d", -1}, {0, "A", -1}, {0, "", -1}};
  for (const Case& c : cases) EXPECT_EQ(box.FindString(c.start, c.text), c.found) << c.start << " " << c.text;
}

TEST_F(ComboBoxTest, PopupPassesCountHeightAndResetToItsList) {
  Fill(7);
  CListBoxExtendWnd& popup = box.GetPopup();
  EXPECT_EQ(popup.GetItemCount(), 7);
  popup.SetItemHeight(30);
  SetTextRecording(true);
  box.ShowDropDown();
  Pump();
  SetTextRecording(false);
  const std::vector<DrawnText> texts = DrawnTexts(popup.GetList());
  const DrawnText* second = FindDrawnText(texts, "选项1");
  ASSERT_NE(second, nullptr);
  EXPECT_GE(second->cell.top, 30);
  EXPECT_LE(second->cell.bottom, 60);
  popup.ResetContent();
  EXPECT_EQ(popup.GetItemCount(), 0);
  EXPECT_EQ(box.GetCount(), 0);
  EXPECT_EQ(popup.ResetVisibleRows(), 1);
}

TEST_F(ComboBoxTest, GetLBTextLeavesTheSelection) {
  Fill(5);
  box.SetCurSel(3);
  EXPECT_EQ(box.GetLBText(1), "选项1");
  EXPECT_EQ(box.GetCurSel(), 3);
}

TEST_F(ComboBoxTest, TapsOpenCloseAndSelect) {
  Fill(8);
  Point boxCentre{kBoxRect.left + 20, kBoxRect.top + 10};
  Tap(boxCentre);
  EXPECT_TRUE(box.IsDroppedDown());
  // A tap on the third row selects it, takes its text and notifies.
  Tap({kBoxRect.left + 30, kBoxRect.bottom + 1 + 2 * 20 + 10});
  EXPECT_EQ(box.GetCurSel(), 2);
  EXPECT_EQ(box.GetBoxText(), "选项2");
  EXPECT_EQ(TakeLog(), std::vector<std::string>{kSelect});
  Tap(boxCentre);
  EXPECT_FALSE(box.IsDroppedDown());
}

TEST_F(ComboBoxTest, TapInAnEmptyListNotifiesAndKeepsTheText) {
  box.ShowDropDown();
  box.GetPopup().SetBoxText("前");
  Tap({kBoxRect.left + 30, kBoxRect.bottom + 5});
  EXPECT_EQ(box.GetBoxText(), "前");
  EXPECT_EQ(TakeLog(), std::vector<std::string>{kSelect});
}

TEST_F(ComboBoxTest, GrownListRefillsItsBackgroundOnce) {
  Fill(7);
  CListBoxExtend& list = box.GetPopup().GetList();
  EXPECT_EQ(list.IsBackDirty(), 1);
  box.ShowDropDown();
  Pump();
  EXPECT_EQ(list.IsBackDirty(), 0);
  box.SelectNext();
  Pump();
  EXPECT_EQ(list.IsBackDirty(), 0);  // later erases only stretch the kept bitmap
}

TEST_F(ComboBoxTest, BlinkAlternatesThePhases) {
  box.SetBlink(true);
  EXPECT_EQ(box.IsHighlighted(), 1);
  Desk().AdvanceTime(500);
  Pump();
  EXPECT_EQ(box.IsHighlighted(), 0);
  box.SetBlink(false);
  Desk().AdvanceTime(1000);
  Pump();
  EXPECT_EQ(box.IsHighlighted(), 0);
  Fill(3);
  box.SelectNext();
  EXPECT_EQ(box.IsSelectionChanged(), 1);
  EXPECT_EQ(box.SaveSelection(), 1);
  EXPECT_EQ(box.IsSelectionChanged(), 0);
}

// The box text stands left of the head: a text longer than the field is narrowed to end before
// the head, one that fits keeps its width.
TEST_F(ComboBoxTest, ALongTextIsNarrowedToEndBeforeTheHead) {
  SetTextRecording(true);
  CFont font;
  ASSERT_TRUE(font.Create(COMBO_ROW_HEIGHT, 500, kUiFaceName));
  CBitmap scratch;
  ASSERT_TRUE(scratch.Create(1, 1));
  CDC measure(scratch);
  measure.SelectFont(font);
  const int field = kBoxRect.Width() - 3 - COMBO_HEAD_WIDTH;
  for (const std::string text : {"选项", "没有越限告警没有越限告警"}) {
    box.ResetContent();
    box.AddString(text);
    box.SetCurSel(0);
    Pump();
    const std::vector<DrawnText> texts = DrawnTexts(box);
    const DrawnText* drawn = FindDrawnText(texts, text);
    ASSERT_NE(drawn, nullptr) << text;
    EXPECT_TRUE(IsWhole(*drawn)) << text;
    EXPECT_EQ(drawn->origin.x, 3) << text;
    EXPECT_LE(drawn->ink.right, kBoxRect.Width() - COMBO_HEAD_WIDTH) << text;
    const int natural = measure.GetTextExtent(text).cx;
    if (natural <= field) EXPECT_EQ(drawn->box.Width(), natural) << text;
    else EXPECT_LE(drawn->box.Width(), field) << text;
  }
  SetTextRecording(false);
}

TEST_F(ComboBoxTest, DrawsClosedAndOpenBoxes) {
  Fill(8);
  box.SetCurSel(2);
  Pump();
  listtest::ExpectCropMatchesGolden(Desk().Frame(), {30, 30, 210, 76}, "combo_box_closed");
  box.ShowDropDown();
  box.SelectNext();
  box.SelectNext();
  box.SelectNext();
  box.SelectNext();
  Pump();
  listtest::ExpectCropMatchesGolden(Desk().Frame(), {30, 30, 210, 200}, "combo_box_open");
}

}  // namespace
