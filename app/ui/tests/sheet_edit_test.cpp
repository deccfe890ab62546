// Sheet of text cells: layout, changed-cell count and drawing.
#include <gtest/gtest.h>

#include "golden_image.h"
#include "ui/sheet_edit.h"

namespace {

using namespace gui;

TEST(SheetEdit, LastRowAndColumnTakeWhatRemains) {
  CSheetEdit sheet;
  ASSERT_TRUE(sheet.DrawSheet(nullptr, {20, 40, 320, 245}, 4, 3, {90, 100}, 30));
  EXPECT_EQ(sheet.GetRowEdges(), (std::vector<int>{30, 73, 116, 159, 204}));
  EXPECT_EQ(sheet.GetColumnEdges(), (std::vector<int>{0, 90, 190, 299}));
  EXPECT_EQ(sheet.GetCellRect(0, 0), (Rect{21, 71, 110, 113}));  // moved onto the parent
  EXPECT_EQ(sheet.GetCellRect(3, 2), (Rect{211, 200, 319, 244}));
  EXPECT_EQ(sheet.GetCellRect(4, 0), Rect{});
  EXPECT_EQ(sheet.GetClassName(), std::string("CSheetEdit"));
  EXPECT_FALSE(sheet.DrawSheet(nullptr, {0, 0, 100, 100}, 0, 3, {10, 10}, 30));
  EXPECT_FALSE(sheet.DrawSheet(nullptr, {0, 0, 100, 100}, 2, 3, {10}, 30));  // too few widths
}

TEST(SheetEdit, CountsEachChangedCellOnce) {
  CSheetEdit sheet;
  ASSERT_TRUE(sheet.DrawSheet(nullptr, {0, 0, 300, 200}, 2, 2, {150}, 20));
  const std::string a = "a", b = "b", c = "c", empty;
  struct Step {
    int row, column;
    const std::string* text;
    int count;
  };
  const Step steps[] = {
      {0, 0, &a, 1},      {0, 0, &b, 1},      // changed again: not counted twice
      {1, 1, &c, 2},      {0, 0, &empty, 1},  // back to the committed text
      {1, 1, nullptr, 1},                     // highlight only
      {9, 9, &a, 1},                          // no such cell
  };
  for (const Step& s : steps) {
    sheet.SetCellText(s.row, s.column, s.text, true);
    EXPECT_EQ(sheet.GetChangedCount(), s.count);
  }
  EXPECT_EQ(sheet.GetCellText(1, 1), "c");
  EXPECT_TRUE(sheet.IsChanged());
  sheet.Commit();
  EXPECT_FALSE(sheet.IsChanged());
  sheet.SetCellText(1, 1, &empty, false);
  EXPECT_EQ(sheet.GetChangedCount(), 1);
  sheet.Destroy();
  EXPECT_EQ(sheet.GetCellText(1, 1), "");
  sheet.SetCellText(1, 1, &a, false);  // destroyed: ignored
  EXPECT_TRUE(sheet.GetBitmap().IsNull());
}

TEST(SheetEdit, DrawsBandsGridAndHighlightLikeTheReference) {
  CSheetEdit sheet;
  ASSERT_TRUE(sheet.DrawSheet(nullptr, {0, 0, 300, 131}, 3, 3, {100, 100}, 30));
  const std::vector<std::string> titles = {"次数", "值", "单位"};
  sheet.DrawHeader(&titles);
  const std::string one = "1次", two = "12.5";
  sheet.SetCellText(0, 0, &one, false);
  sheet.SetCellText(1, 1, &two, true);
  const CBitmap& bmp = sheet.GetBitmap();
  EXPECT_EQ(bmp.GetPixel(50, 2), Rgb(53, 62, 68));    // header
  EXPECT_EQ(bmp.GetPixel(150, 30), Rgb(44, 50, 54));  // row line
  EXPECT_EQ(bmp.GetPixel(100, 90), Rgb(44, 50, 54));  // column line
  EXPECT_EQ(bmp.GetPixel(250, 35), Rgb(31, 35, 39));  // even row
  EXPECT_EQ(bmp.GetPixel(250, 70), Rgb(27, 30, 31));  // odd row
  EXPECT_EQ(bmp.GetPixel(102, 64), Rgb(0, 80, 255));  // highlighted cell
  ExpectMatchesGolden(bmp, "sheet");
}

}  // namespace
