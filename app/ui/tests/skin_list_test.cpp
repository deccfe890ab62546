// The skinned header and list: header geometry and column faces, row stripes and selection
// colours, cells shown only after a refresh, the grid of an empty list, and a table's drawing.
#include <gtest/gtest.h>

#include "gui/desktop.h"
#include "gui/text_record.h"
#include "gui_fixture.h"
#include "list_test_support.h"
#include "ui/skin_list_ctrl.h"

namespace {

using namespace gui;

constexpr Rect kListRect{20, 20, 420, 260};  // 400 x 240
constexpr Color kHeaderBack = Rgb(12, 14, 16);
constexpr Color kFace = Rgb(60, 90, 150);
constexpr Color kEven = Rgb(39, 40, 56), kOdd = Rgb(52, 53, 69), kBlack = Rgb(0, 0, 0);

CBitmap Solid(Color c) {
  CBitmap b;
  b.Create(4, 4);
  CDC(b).FillSolidRect({0, 0, 4, 4}, c);
  return b;
}

class SkinListTest : public test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    ASSERT_TRUE(screen.CreateWindow(nullptr, {0, 0, 640, 480}, WS_VISIBLE, 0));
    ASSERT_TRUE(
        list.CreateWindow(&screen, kListRect, WS_CHILD | WS_VISIBLE | LVS_SHOWSELALWAYS | LVS_OWNERDRAWFIXED, 300));
    list.SetItemHeight(24);
    list.SetHeaderHeight(32);
    const Color colours[] = {Rgb(130, 140, 176), Rgb(193, 198, 215)};
    for (int c = 0; c < 3; ++c)
      list.InsertColumn(c, face, c == 0 ? "次数" : "值" + std::to_string(c), 100, colours[c % 2]);
    Pump();
  }
  void TearDown() override {
    screen.DestroyWindow();
    GuiTest::TearDown();
  }
  Color At(int x, int y) { return Desk().Frame().GetPixel(kListRect.left + x, kListRect.top + y); }
  void Rows(int n) {
    for (int r = 0; r < n; ++r) {
      list.InsertItem(r, std::to_string(r + 1));
      list.SetItemText(r, 1, std::to_string((r + 1) * 1.5).substr(0, 4));
      list.SetItemText(r, 2, "A");
    }
    list.Refresh();
    Pump();
  }
  CWnd screen;
  CBitmap face = Solid(kFace);
  CSkinListCtrl list;
};

TEST_F(SkinListTest, HeaderFacesAndRowsStartBelowIt) {
  EXPECT_EQ(list.GetHeaderCtrl()->GetClientRect().Height(), 32);
  Rows(2);
  EXPECT_EQ(list.GetItemRect(0).top, 32);
  struct Probe {
    Point p;
    Color c;
  };
  const Probe probes[] = {
      {{0, 2}, kFace},                                     // column 0's face fills its whole rectangle
      {{100, 2}, kHeaderBack},                             // later columns leave a one-pixel divider
      {{101, 2}, kFace},         {{350, 2}, kHeaderBack},  // right of the last column
      {{50, 33}, kEven},                                   // row 0
      {{50, 33 + 24}, kOdd},                               // row 1
      {{50, 32 + 48 + 5}, kOdd},                           // below the rows
      {{100, 40}, kBlack},                                 // column line
      {{50, 32 + 24}, kBlack},                             // row line
  };
  for (const Probe& pr : probes) {
    Color c = At(pr.p.x, pr.p.y);
    EXPECT_EQ(c, pr.c) << pr.p.x << "," << pr.p.y << " is " << int(c.r) << "," << int(c.g) << "," << int(c.b);
  }
}

TEST_F(SkinListTest, EmptyListShowsColumnLinesOnly) {
  EXPECT_EQ(At(50, 50), kOdd);
  EXPECT_EQ(At(100, 50), kBlack);
  EXPECT_EQ(At(200, 200), kBlack);
  for (int y = 33; y < 240; ++y) ASSERT_EQ(At(50, y), kOdd) << y;  // no row lines
}

TEST_F(SkinListTest, CellsShowOnlyAfterARefresh) {
  Rows(1);
  CBitmap before = Desk().Frame();
  Rect cell = list.GetSubItemRect(0, 2).Offset(kListRect.left, kListRect.top);
  auto cellInk = [&] {
    int ink = 0;
    for (int y = cell.top + 1; y < cell.bottom; ++y)
      for (int x = cell.left + 1; x < cell.right; ++x) ink += Desk().Frame().GetPixel(x, y) != kEven;
    return ink;
  };
  int shown = cellInk();
  EXPECT_GT(shown, 0);
  list.SetItemText(0, 2, "");
  Pump();
  EXPECT_EQ(cellInk(), shown);
  list.Refresh();
  Pump();
  EXPECT_EQ(cellInk(), 0);  // an empty cell draws nothing
}

TEST_F(SkinListTest, SelectedRowIsBlue) {
  Rows(3);
  list.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  list.Refresh();
  Pump();
  EXPECT_EQ(At(5, 32 + 24 + 5), Rgb(0, 0, 200));
  EXPECT_EQ(At(5, 32 + 5), kEven);
  EXPECT_EQ(At(5, 32 + 48 + 5), kEven);
}

TEST_F(SkinListTest, ColumnColoursAndCaptionsByPosition) {
  Color c;
  EXPECT_TRUE(list.GetColumnColor(1, &c));
  EXPECT_EQ(c, Rgb(193, 198, 215));
  EXPECT_FALSE(list.GetColumnColor(3, &c));
  list.SetHeaderText(2, "新");
  list.SetHeaderText(7, "x");  // past the columns: ignored
  EXPECT_EQ(list.GetSkinHeader().GetItemText(2), "新");
  EXPECT_EQ(list.GetSkinHeader().GetItemText(7), "");
  EXPECT_EQ(list.GetSkinHeader().GetItemValue(0), 0);
  EXPECT_TRUE(list.GetSkinHeader().GetItemBitmap(9).IsNull());
}

TEST_F(SkinListTest, FontHeightsShowAtTheNextPaint) {
  Rows(1);
  list.SetFontHeight(28);
  list.SetHeaderFontHeight(16);
  SetTextRecording(true);
  list.Refresh();
  list.GetSkinHeader().Invalidate();
  Pump();
  SetTextRecording(false);
  const std::vector<DrawnText> rows = DrawnTexts(list), captions = DrawnTexts(list.GetSkinHeader());
  const DrawnText* cell = FindDrawnText(rows, "1.50");
  const DrawnText* caption = FindDrawnText(captions, "次数");
  ASSERT_NE(cell, nullptr);
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(cell->fontHeight, 28);
  EXPECT_EQ(caption->fontHeight, 16);
}

TEST_F(SkinListTest, HeaderBackgroundAndTailBitmap) {
  TempFolder folder("kx-skin-tail-");
  const Color back = Rgb(90, 0, 0), tail = Rgb(0, 200, 200);
  list.GetSkinHeader().SetBkColor(back);
  list.GetSkinHeader().Invalidate();
  Pump();
  EXPECT_EQ(At(100, 2), back);  // divider
  EXPECT_EQ(At(350, 2), back);  // right of the last column
  list.SetHeaderTailBitmap(listtest::WriteSolidBitmapFile(folder, "tail.bmp", tail));
  Pump();
  EXPECT_EQ(At(300, 2), back);
  EXPECT_EQ(At(301, 2), tail);
  EXPECT_EQ(At(399, 31), tail);
  EXPECT_EQ(At(350, 33), kOdd);  // the rows start below it
}

TEST_F(SkinListTest, ColumnTrackingIsRefused) {
  HeaderNotify n;
  n.hdr.hwndFrom = list.GetHeaderCtrl()->GetHandle();
  n.hdr.code = HDN_BEGINTRACK;
  EXPECT_EQ(list.SendMessage(WM_NOTIFY, 0, LPARAM(&n.hdr)), 1);
  EXPECT_EQ(list.GetColumnWidth(0), 100);
}

TEST_F(SkinListTest, DrawsATable) {
  Rows(6);
  list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
  list.Refresh();
  Pump();
  listtest::ExpectCropMatchesGolden(Desk().Frame(), kListRect, "skin_list");
}

}  // namespace
