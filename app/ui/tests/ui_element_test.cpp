// Window-less text and number elements and the focus grid.
#include <gtest/gtest.h>

#include "ce/text.h"
#include "golden_image.h"
#include "gui_fixture.h"
#include "ui/key_navigator.h"
#include "ui/ui_element.h"

namespace {

using namespace gui;

TEST(KeyNavigator, GridWrapsUpAndDownAndStopsAtTheEndsOfTheRowOrder) {
  CKeyNavigator nav;
  ASSERT_TRUE(nav.Create(24));
  std::vector<uintptr_t> data(24);
  for (int i = 0; i < 24; ++i) data[size_t(i)] = uintptr_t(100 + i);
  ASSERT_TRUE(nav.BuildGrid(data, 0, 3, 8));
  struct Case {
    int from, direction;
    bool moves;
    int to;
  };
  const Case cases[] = {
      {0, CKeyNavigator::kUp, true, 21},   {23, CKeyNavigator::kDown, true, 2},    {3, CKeyNavigator::kLeft, true, 2},
      {0, CKeyNavigator::kLeft, false, 0}, {23, CKeyNavigator::kRight, false, 23}, {2, CKeyNavigator::kRight, true, 3},
      {4, CKeyNavigator::kDown, true, 7},  {22, CKeyNavigator::kUp, true, 19},     {5, 7, false, 5},
  };
  for (const Case& c : cases) {
    nav.SetCurrent(c.from);
    EXPECT_EQ(nav.Move(c.direction), c.moves) << c.from << " dir " << c.direction;
    EXPECT_EQ(nav.GetCurrentIndex(), c.to) << c.from << " dir " << c.direction;
    EXPECT_EQ(nav.GetCurrentData(), uintptr_t(100 + c.to));
  }
}

TEST(KeyNavigator, RefusesGridsAndIndicesOutsideItsNodes) {
  CKeyNavigator nav;
  EXPECT_FALSE(nav.Move(CKeyNavigator::kDown));  // no nodes
  EXPECT_EQ(nav.GetCurrentData(), 0u);
  ASSERT_TRUE(nav.Create(6));
  std::vector<uintptr_t> data(6, 1);
  EXPECT_FALSE(nav.BuildGrid(data, 1, 3, 2));  // needs nodes 1..6
  EXPECT_FALSE(nav.BuildGrid(std::vector<uintptr_t>(5), 0, 3, 2));
  EXPECT_EQ(nav.GetNode(0)->up, -1);
  ASSERT_TRUE(nav.BuildGrid(data, 0, 3, 2));
  nav.SetCurrent(9);  // ignored
  EXPECT_EQ(nav.GetCurrentIndex(), 0);
  nav.SetNeighbour(0, CKeyNavigator::kLeft, 5);
  EXPECT_TRUE(nav.Move(CKeyNavigator::kLeft));
  EXPECT_EQ(nav.GetCurrentIndex(), 5);
  nav.SetNode(5, 9, -1, -1, 42, -1);  // a neighbour that does not exist
  EXPECT_FALSE(nav.Move(CKeyNavigator::kLeft));
}

std::string Text(const CTextElement& e) { return ce::ToUtf8(e.GetText()); }

TEST(NumberElement, StepsHoldAtTheRangeAndTheCursorSkipsThePoint) {
  CNumberElement number;
  ASSERT_TRUE(number.Setup(nullptr, {0, 0, 80, 30}, 0, 0.1, 0.1, 100.0, 1));
  EXPECT_EQ(number.GetLength(), 5);
  EXPECT_EQ(Text(number), "000.1");
  number.OnKeyOk();
  ASSERT_TRUE(number.IsEditing());
  std::vector<int> visited{number.GetCursor()};
  for (int i = 0; i < 4; ++i) {
    number.OnKeyRight();
    visited.push_back(number.GetCursor());
  }
  EXPECT_EQ(visited, (std::vector<int>{0, 1, 2, 4, 4}));
  number.OnKeyDown();  // tenths of 000.1 with minimum 0.1
  EXPECT_EQ(Text(number), "000.1");
  number.OnKeyLeft();
  EXPECT_EQ(number.GetCursor(), 2);
  number.SetValue(95.0);
  number.OnKeyLeft();
  number.OnKeyLeft();
  number.OnKeyLeft();  // stays on the hundreds
  EXPECT_EQ(number.GetCursor(), 0);
  number.OnKeyUp();
  EXPECT_EQ(Text(number), "100.0");
  number.OnKeyRight();
  number.OnKeyDown();
  EXPECT_EQ(Text(number), "090.0");
  EXPECT_DOUBLE_EQ(number.GetValue(), 90.0);
}

TEST(NumberElement, CancelRestoresTextAndValueAndKeysNeedEditing) {
  CNumberElement number;
  ASSERT_TRUE(number.Setup(nullptr, {0, 0, 80, 30}, 0, 12.5, 0.1, 100.0, 1));
  number.OnKeyUp();  // not editing: nothing
  EXPECT_EQ(Text(number), "012.5");
  number.OnKeyOk();
  number.OnKeyRight();
  number.OnKeyUp();
  number.OnKeyRight();
  number.OnKeyUp();
  EXPECT_EQ(Text(number), "023.5");
  number.OnKeyCancel();
  EXPECT_FALSE(number.IsEditing());
  EXPECT_EQ(Text(number), "012.5");
  EXPECT_DOUBLE_EQ(number.GetValue(), 12.5);
  EXPECT_EQ(number.GetIntegerDigits(), 3);
}

TEST(TextElement, StepsWrapThroughTheCharacterSet) {
  CTextElement text;
  ASSERT_TRUE(text.Create(nullptr, {0, 0, 200, 30}, 60, 4));
  struct Case {
    std::u16string start;
    bool up;
    std::string result;
  };
  const Case cases[] = {
      {u" ", true, "0"},       {u"0", false, " "}, {u"9", true, "a"},
      {u"z", true, "_"},       {u"-", true, " "},  {u"A", true, "1"},  // outside the set: steps as "0"
      {u"\u4e2d", false, " "},
  };
  for (const Case& c : cases) {
    text.SetText(c.start);
    text.OnKeyOk();
    if (c.up) text.OnKeyUp();
    else text.OnKeyDown();
    text.OnKeyOk();
    EXPECT_EQ(Text(text), c.result == " " ? "" : c.result) << ce::ToUtf8(c.start);
  }
}

TEST(TextElement, CursorGrowsAndTrimsTheTextAndCancelRestoresIt) {
  CTextElement text;
  ASSERT_TRUE(text.Create(nullptr, {0, 0, 200, 30}, 60, 3));
  text.SetText(u"ab");
  text.Commit();
  EXPECT_FALSE(text.IsChanged());
  text.OnKeyLeft();  // idle: ignored
  EXPECT_EQ(text.GetCursor(), 0);
  text.OnKeyOk();
  text.OnKeyLeft();  // at position 0: nothing
  EXPECT_EQ(text.GetCursor(), 0);
  text.OnKeyRight();
  text.OnKeyRight();
  EXPECT_EQ(Text(text), "ab ");  // an empty position reached becomes a space
  text.OnKeyRight();             // last position: nothing
  EXPECT_EQ(text.GetCursor(), 2);
  EXPECT_GT(text.GetCursorRect().Width(), 0);
  text.OnKeyLeft();  // the trailing space goes again
  EXPECT_EQ(Text(text), "ab");
  text.OnKeyUp();
  EXPECT_EQ(Text(text), "ac");
  EXPECT_TRUE(text.IsChanged());
  text.OnKeyCancel();
  EXPECT_EQ(Text(text), "ab");
  text.SetText(u"");
  text.OnKeyOk();  // an empty text starts with one space
  EXPECT_EQ(Text(text), " ");
  text.OnKeyOk();
  EXPECT_EQ(Text(text), "");
  text.SetText(u"wxyz");  // cut at the length
  EXPECT_EQ(Text(text), "wxy");
}

TEST(TextElement, LosingTheFocusWhileEditingCancelsTheEdit) {
  CTextElement text;
  ASSERT_TRUE(text.Create(nullptr, {0, 0, 200, 30}, 60, 4));
  text.SetText(u"k");
  text.SetFocus();
  text.OnKeyOk();
  text.OnKeyUp();
  text.KillFocus();
  EXPECT_FALSE(text.IsEditing());
  EXPECT_FALSE(text.HasFocus());
  EXPECT_EQ(Text(text), "k");
}

class ElementDrawing : public test::GuiTest {};

TEST_F(ElementDrawing, LooksLikeTheReference) {
  CWnd parent;
  ASSERT_TRUE(parent.CreateWindow(nullptr, {0, 0, 640, 480}, WS_VISIBLE, 0));
  Pump();
  CTextElement text;
  ASSERT_TRUE(text.Create(&parent, {10, 10, 230, 42}, 90, 8));
  text.SetLabel("name");
  text.SetText(u"ab_1");
  text.SetFocus();
  CNumberElement number;
  ASSERT_TRUE(number.Setup(&parent, {10, 50, 230, 82}, 90, 12.5, 0.1, 100.0, 1));
  number.SetLabel("value");
  number.OnKeyOk();
  number.OnKeyRight();
  CBitmap image;
  ASSERT_TRUE(image.Create(240, 90));
  CDC dc(image);
  text.Paint(&dc);
  number.Paint(&dc);
  EXPECT_EQ(image.GetPixel(5, 5), Rgb(0, 0, 0));           // outside the elements
  EXPECT_EQ(image.GetPixel(10, 10), Rgb(255, 255, 255));   // frame
  EXPECT_EQ(image.GetPixel(12, 12), Rgb(190, 190, 190));   // label
  EXPECT_EQ(image.GetPixel(225, 12), Rgb(0, 80, 255));     // focused value
  EXPECT_EQ(image.GetPixel(225, 52), Rgb(204, 204, 204));  // editing value
  Rect cursor = number.GetCursorRect();
  EXPECT_EQ(image.GetPixel(10 + cursor.left, 52), Rgb(0, 80, 255));
  ExpectMatchesGolden(image, "elements");
  // Painting without a context puts the element onto its parent's window.
  text.Paint(nullptr);
  EXPECT_EQ(Desk().Frame().GetPixel(225, 12), Rgb(0, 80, 255));
}

}  // namespace
