// Harmonic current table: layout, navigation, editing and drawing.
#include <gtest/gtest.h>

#include "ce/text.h"
#include "golden_image.h"
#include "gui_fixture.h"
#include "ui/harm_cur_ctrl.h"

namespace {

using namespace gui;

class HarmCurCtrlTest : public test::GuiTest {
 protected:
  void SetUp() override {
    test::GuiTest::SetUp();
    ASSERT_TRUE(m_Screen.CreateWindow(nullptr, {0, 0, 640, 480}, WS_VISIBLE, 0));
    ASSERT_TRUE(m_Table.CreateWindow(&m_Screen, {20, 60, 620, 380}, WS_VISIBLE | WS_CHILD, 5));
    ASSERT_TRUE(m_Table.Init());
    float values[CHarmCurCtrl::kValues];
    for (int i = 0; i < CHarmCurCtrl::kValues; ++i) values[i] = 1.0f + 0.5f * float(i);
    m_Table.SetValues(values);
    Pump();
  }
  // The order of the current cell: its row plus 2, 10 or 18 by value column.
  int CurrentOrder() const {
    int i = m_Table.GetCurrentIndex();
    return i / 3 + 2 + 8 * (i % 3);
  }
  // Moves to the cell of `order`.
  void GoTo(int order) {
    int k = (order - 2) / 8, r = (order - 2) % 8;
    while (m_Table.GetCurrentIndex() != 3 * r + k) m_Table.OnKey(CHarmCurCtrl::kKeyRight);
  }
  std::string CellText(int order) const {
    int k = (order - 2) / 8, r = (order - 2) % 8;
    return m_Table.GetSheet().GetCellText(r, 2 * k + 1);
  }
  float Value(int order) const {
    float values[CHarmCurCtrl::kValues];
    m_Table.GetValues(values);
    return values[order - 2];
  }
  CWnd m_Screen;
  CHarmCurCtrl m_Table;
};

TEST_F(HarmCurCtrlTest, LabelsValuesAndTitles) {
  const CSheetEdit& sheet = m_Table.GetSheet();
  EXPECT_EQ(sheet.GetCellText(0, 0), "2次");
  EXPECT_EQ(sheet.GetCellText(7, 2), "17次");
  EXPECT_EQ(sheet.GetCellText(7, 4), "25次");
  EXPECT_EQ(CellText(2), "1.0");
  EXPECT_EQ(CellText(25), "12.5");
  EXPECT_FLOAT_EQ(Value(10), 5.0f);
  EXPECT_EQ(sheet.GetRowEdges().front(), 30);
  EXPECT_EQ(sheet.GetColumnEdges()[1], 100);
}

TEST_F(HarmCurCtrlTest, ArrowKeysMoveOverTheValueCells) {
  struct Case {
    int from, key, to;
  };
  const Case cases[] = {
      {9, CHarmCurCtrl::kKeyDown, 2},    {2, CHarmCurCtrl::kKeyUp, 9},     {9, CHarmCurCtrl::kKeyRight, 17},
      {25, CHarmCurCtrl::kKeyRight, 25}, {2, CHarmCurCtrl::kKeyLeft, 2},   {3, CHarmCurCtrl::kKeyLeft, 18},
      {18, CHarmCurCtrl::kKeyRight, 3},  {12, CHarmCurCtrl::kKeyDown, 13}, {12, 9, 12},
  };
  for (const Case& c : cases) {
    m_Table.OnKey(CHarmCurCtrl::kKeyLeft);
    while (m_Table.GetCurrentIndex() != 0) m_Table.OnKey(CHarmCurCtrl::kKeyLeft);
    GoTo(c.from);
    m_Table.OnKey(c.key);
    EXPECT_EQ(CurrentOrder(), c.to) << "from " << c.from << " key " << c.key;
  }
  GoTo(9);
  EXPECT_TRUE(m_Table.IsLastRow());
  EXPECT_FALSE(m_Table.IsFirstRow());
}

TEST_F(HarmCurCtrlTest, EditingHoldsTheRangeAndCancelKeepsTheOldValue) {
  float values[CHarmCurCtrl::kValues] = {};
  values[0] = 99.5f;  // order 2
  values[1] = 0.1f;   // order 3
  m_Table.SetValues(values);
  m_Table.OnKey(CHarmCurCtrl::kKeyOk);
  ASSERT_TRUE(m_Table.IsEditing());
  EXPECT_EQ(ce::ToUtf8(m_Table.GetEditor().GetText()), "099.5");
  m_Table.OnKey(CHarmCurCtrl::kKeyRight);  // tens
  m_Table.OnKey(CHarmCurCtrl::kKeyUp);
  m_Table.OnKey(CHarmCurCtrl::kKeyOk);
  EXPECT_FALSE(m_Table.IsEditing());
  EXPECT_FLOAT_EQ(Value(2), 100.0f);
  EXPECT_EQ(CellText(2), "100.0");

  m_Table.OnKey(CHarmCurCtrl::kKeyDown);  // order 3: 0.1
  m_Table.OnKey(CHarmCurCtrl::kKeyOk);
  for (int i = 0; i < 3; ++i) m_Table.OnKey(CHarmCurCtrl::kKeyRight);  // tenths
  m_Table.OnKey(CHarmCurCtrl::kKeyDown);
  m_Table.OnKey(CHarmCurCtrl::kKeyOk);
  EXPECT_FLOAT_EQ(Value(3), 0.1f);
  EXPECT_EQ(CellText(3), "0.1");

  m_Table.OnKey(CHarmCurCtrl::kKeyOk);
  m_Table.OnKey(CHarmCurCtrl::kKeyUp);
  m_Table.OnKey(CHarmCurCtrl::kKeyCancel);
  EXPECT_FALSE(m_Table.IsEditing());
  EXPECT_FLOAT_EQ(Value(3), 0.1f);
  EXPECT_EQ(CellText(3), "0.1");
  m_Table.OnKey(CHarmCurCtrl::kKeyCancel);  // not editing: nothing
  EXPECT_EQ(CurrentOrder(), 3);
}

TEST_F(HarmCurCtrlTest, HighlightOnlyAfterShowFocus) {
  Rect cell = m_Table.GetSheet().GetCellRect(0, 1);
  Point inside = m_Table.ClientToScreen({cell.left + 3, cell.top + 3});
  EXPECT_NE(Desk().Frame().GetPixel(inside.x, inside.y), Rgb(0, 80, 255));
  m_Table.ShowFocus();
  Pump();
  EXPECT_EQ(Desk().Frame().GetPixel(inside.x, inside.y), Rgb(0, 80, 255));
  m_Table.HideFocus();
  Pump();
  EXPECT_NE(Desk().Frame().GetPixel(inside.x, inside.y), Rgb(0, 80, 255));
}

TEST_F(HarmCurCtrlTest, LooksLikeTheReference) {
  m_Table.ShowFocus();
  m_Table.OnKey(CHarmCurCtrl::kKeyDown);
  m_Table.OnKey(CHarmCurCtrl::kKeyRight);
  m_Table.OnKey(CHarmCurCtrl::kKeyOk);  // editor over order 11
  m_Table.OnKey(CHarmCurCtrl::kKeyRight);
  m_Table.Invalidate(false);
  Pump();
  ExpectMatchesGolden(Crop(Desk().Frame(), {20, 60, 620, 380}), "harm_cur_table");
}

}  // namespace
