// Value edit field: steps, cursor, ranges, address parts and drawing.
#include <gtest/gtest.h>

#include "golden_image.h"
#include "gui_fixture.h"
#include "ui/pq_edit.h"

namespace {

using namespace gui;

class PQEditTest : public test::GuiTest {
 protected:
  void SetUp() override {
    test::GuiTest::SetUp();
    ASSERT_TRUE(m_Screen.CreateWindow(nullptr, {0, 0, 640, 480}, WS_VISIBLE, 0));
    ASSERT_TRUE(m_Field.CreateWindow(&m_Screen, {20, 20, 300, 52}, WS_VISIBLE | WS_CHILD, 7));
  }
  void Keys(const std::string& keys) {
    for (char k : keys) {
      switch (k) {
        case 'o': m_Field.ToggleEdit(); break;
        case 'c': m_Field.CancelEdit(); break;
        case 'u': m_Field.IncreaseDigit(); break;
        case 'd': m_Field.DecreaseDigit(); break;
        case 'l': m_Field.MoveCursorLeft(); break;
        case 'r': m_Field.MoveCursorRight(); break;
        default: FAIL() << k;
      }
    }
  }
  std::string Address() {
    std::string s;
    m_Field.GetText(&s);
    return s;
  }
  CWnd m_Screen;
  CPQEdit m_Field;
};

TEST_F(PQEditTest, IntegerStepsHoldAtTheRange) {
  ASSERT_TRUE(m_Field.InitNumber(CPQEdit::kInteger, 4, 0, 0, "年"));
  ASSERT_TRUE(m_Field.SetIntRange(2000, 2159, 1));
  struct Case {
    int start;
    std::string keys;
    int result;
  };
  const Case cases[] = {
      {2150, "orru", 2159},  // tens up: held at the maximum
      {2150, "orrd", 2140},   {2001, "ou", 2159},     {2001, "od", 2000},
      {2100, "orrrdo", 2099}, {2100, "orrrrd", 2000},  // right from the units wraps to the thousands
      {2100, "u", 2100},                               // not editing
      {2100, "olu", 2101},                             // left from the first digit wraps to the units
  };
  for (const Case& c : cases) {
    m_Field.CancelEdit();
    m_Field.SetIntValue(c.start);
    Keys(c.keys);
    EXPECT_EQ(m_Field.GetIntValue(), c.result) << c.start << " " << c.keys;
  }
  m_Field.CancelEdit();
  m_Field.SetIntValue(2150);
  Keys("orru");
  EXPECT_EQ(m_Field.ShownText(), "2159");  // shown at once
}

TEST_F(PQEditTest, RangesWithNegativeValuesOrSwappedLimitsAreRefused) {
  ASSERT_TRUE(m_Field.InitNumber(CPQEdit::kInteger, 3, 0, 0, ""));
  m_Field.SetIntValue(5);
  Keys("orrd");  // no range yet: minimum 0
  EXPECT_EQ(m_Field.GetIntValue(), 4);
  Keys("u");  // maximum 0
  EXPECT_EQ(m_Field.GetIntValue(), 0);
  EXPECT_FALSE(m_Field.SetIntRange(-1, 10, 1));
  EXPECT_FALSE(m_Field.SetIntRange(10, 5, 1));
  EXPECT_FALSE(m_Field.SetIntRange(0, 10, -1));
  EXPECT_TRUE(m_Field.SetIntRange(0, 10, 0));
  EXPECT_FALSE(m_Field.SetFloatRange(-0.001f, 1.0f, 0.0f));
  EXPECT_TRUE(m_Field.SetFloatRange(-0.0000001f, 1.0f, 0.0f));
  EXPECT_FALSE(m_Field.SetFloatRange(2.0f, 1.0f, 0.0f));
}

TEST_F(PQEditTest, DecimalFieldSkipsThePointAndStepsEachDigit) {
  ASSERT_TRUE(m_Field.InitNumber(CPQEdit::kDecimal, 8, 4, 3, "V"));
  ASSERT_TRUE(m_Field.SetFloatRange(0.0f, 9999.0f, 0.0f));
  m_Field.SetFloatValue(230.0f);
  EXPECT_EQ(m_Field.ShownText(), "230.000");
  Keys("o");
  EXPECT_EQ(m_Field.ShownText(), "0230.000");
  struct Move {
    char key;
    int cursor, separators, weight;
  };
  const Move moves[] = {{'r', 1, 0, 6}, {'r', 2, 0, 5}, {'r', 3, 0, 4}, {'r', 5, 1, 2}, {'r', 6, 1, 1}, {'r', 7, 1, 0},
                        {'r', 0, 0, 7}, {'l', 7, 1, 0}, {'l', 6, 1, 1}, {'l', 5, 1, 2}, {'l', 3, 0, 4}};
  for (const Move& m : moves) {
    Keys(std::string(1, m.key));
    EXPECT_EQ(m_Field.GetCursor(), m.cursor);
    EXPECT_EQ(m_Field.GetSeparators(), m.separators);
    EXPECT_EQ(m_Field.GetDigitWeight(), m.weight);
  }
  Keys("u");  // units
  EXPECT_FLOAT_EQ(m_Field.GetFloatValue(), 231.0f);
  Keys("rrud");  // hundredths up and down again
  EXPECT_NEAR(m_Field.GetFloatValue(), 231.0f, 1e-4);
  Keys("ru");  // thousandths
  EXPECT_NEAR(m_Field.GetFloatValue(), 231.001f, 1e-4);
  EXPECT_TRUE(m_Field.IsChanged());
  m_Field.Commit();
  EXPECT_FALSE(m_Field.IsChanged());
}

TEST_F(PQEditTest, AddressPartsHoldAt255AndTheCursorSkipsTheDots) {
  ASSERT_TRUE(m_Field.InitText(CPQEdit::kAddress, 15, "", ""));
  m_Field.SetText("192.168.250.7", false);
  EXPECT_EQ(m_Field.ShownText(), "192.168.250.  7");
  Keys("o");
  EXPECT_EQ(m_Field.ShownText(), "192.168.250.007");
  Keys("l");  // from position 0 to the last with three dots counted
  EXPECT_EQ(m_Field.GetCursor(), 14);
  EXPECT_EQ(m_Field.GetSeparators(), 3);
  Keys("llll");  // 13, 12, 10, 9
  EXPECT_EQ(m_Field.GetCursor(), 9);
  EXPECT_EQ(m_Field.GetSeparators(), 2);
  Keys("u");
  EXPECT_EQ(Address(), "192.168.255.7");
  Keys("rrrd");  // 10, 12, 13: tens of the last part, held at 0
  EXPECT_EQ(m_Field.GetCursor(), 13);
  EXPECT_EQ(Address(), "192.168.255.0");
  EXPECT_TRUE(m_Field.IsChanged());
  // Fewer parts leave the rest; junk converts as far as it goes.
  m_Field.SetText(" +10.x.3", false);
  EXPECT_EQ(m_Field.GetAddressPart(0), 10);
  EXPECT_EQ(m_Field.GetAddressPart(1), 0);
  EXPECT_EQ(m_Field.GetAddressPart(2), 3);
  EXPECT_EQ(m_Field.GetAddressPart(3), 0);
  m_Field.SetText("", true);  // empty keeps the text, shown whole
  EXPECT_EQ(m_Field.ShownText(), " +10.x.3");
}

TEST_F(PQEditTest, NothingMovesWhileNotEditableAndTextModeDoesNotStep) {
  ASSERT_TRUE(m_Field.InitNumber(CPQEdit::kInteger, 2, 0, 0, ""));
  m_Field.SetIntRange(0, 99, 1);
  m_Field.SetIntValue(10);
  m_Field.SetEditable(false);
  Keys("oru");
  EXPECT_EQ(m_Field.GetCursor(), 0);
  EXPECT_EQ(m_Field.GetIntValue(), 10);
  m_Field.SetEditable(true);
  Keys("u");
  EXPECT_EQ(m_Field.GetIntValue(), 20);
  CPQEdit text;
  ASSERT_TRUE(text.CreateWindow(&m_Screen, {20, 60, 300, 92}, WS_VISIBLE | WS_CHILD, 8));
  ASSERT_TRUE(text.InitText(CPQEdit::kText, 17, "KX420-01", ""));
  text.ToggleEdit();
  text.IncreaseDigit();
  std::string s;
  text.GetText(&s);
  EXPECT_EQ(s, "KX420-01");
  EXPECT_TRUE(text.IsChanged());
}

TEST_F(PQEditTest, KeyDownsReachTheEditingOperations) {
  ASSERT_TRUE(m_Field.InitNumber(CPQEdit::kInteger, 2, 0, 0, ""));
  m_Field.SetIntRange(0, 99, 1);
  m_Field.SetFocus();
  for (uint32_t key : {13u, 39u, 38u, 38u, 37u, 38u, 40u, 40u}) m_Field.SendMessage(WM_KEYDOWN, key, 1);
  EXPECT_EQ(m_Field.GetIntValue(), 0);  // +1 +1 +10 -10 -10 held at 0
  m_Field.SendMessage(WM_KEYDOWN, 38, 1);
  EXPECT_EQ(m_Field.GetIntValue(), 10);
  m_Field.SendMessage(WM_KEYDOWN, 3, 0);
  EXPECT_FALSE(m_Field.IsEditing());
}

TEST(PQEditNoWindow, InitialisationFailsWithoutATimer) {
  CPQEdit field;
  EXPECT_FALSE(field.InitNumber(CPQEdit::kInteger, 4, 0, 0, ""));
  EXPECT_FALSE(field.InitNumber(CPQEdit::kInteger, 0, 0, 0, ""));
  field.SetIntValue(3);  // uninitialised: no drawing, value kept
  EXPECT_EQ(field.GetIntValue(), 3);
}

TEST_F(PQEditTest, BlinksAndLooksLikeTheReference) {
  ASSERT_TRUE(m_Field.InitNumber(CPQEdit::kDecimal, 8, 4, 3, "kV"));
  m_Field.SetFloatRange(0.0f, 9999.0f, 0.0f);
  m_Field.SetFloatValue(230.0f);
  m_Field.SetSelected(true);
  Keys("orr");
  Pump();
  Rect cursor = m_Field.GetCursorRect();
  Point lit = m_Field.ClientToScreen({cursor.left + 1, 2});
  EXPECT_EQ(Desk().Frame().GetPixel(lit.x, lit.y), Rgb(0, 153, 191));
  ExpectMatchesGolden(Crop(Desk().Frame(), {10, 10, 310, 62}), "pq_edit_decimal");
  Desk().AdvanceTime(500);
  EXPECT_NE(Desk().Frame().GetPixel(lit.x, lit.y), Rgb(0, 153, 191));
  Desk().AdvanceTime(500);
  EXPECT_EQ(Desk().Frame().GetPixel(lit.x, lit.y), Rgb(0, 153, 191));
  Keys("o");
  m_Field.SetSelected(false);
  Pump();
  EXPECT_EQ(Desk().Frame().GetPixel(lit.x, lit.y), Rgb(213, 216, 219));
  ExpectMatchesGolden(Crop(Desk().Frame(), {10, 10, 310, 62}), "pq_edit_idle");
}

TEST_F(PQEditTest, AddressAndTextFieldsLookLikeTheReference) {
  ASSERT_TRUE(m_Field.InitText(CPQEdit::kAddress, 15, "", ""));
  m_Field.SetText("10.2.30.254", false);
  m_Field.SetSelected(true);
  Keys("orrrr");  // first digit of the second part
  EXPECT_EQ(m_Field.GetCursor(), 5);
  CPQEdit text;
  ASSERT_TRUE(text.CreateWindow(&m_Screen, {20, 60, 300, 92}, WS_VISIBLE | WS_CHILD, 8));
  ASSERT_TRUE(text.InitText(CPQEdit::kText, 17, "KX420-01", ""));
  text.SetSelected(true);
  Pump();
  ExpectMatchesGolden(Crop(Desk().Frame(), {10, 10, 310, 100}), "pq_edit_address_text");
}

}  // namespace
