// LED value display: value formatting and the drawn box.
#include <gtest/gtest.h>

#include "display_test_support.h"
#include "gui_fixture.h"
#include "ui/led_static.h"

namespace {

using namespace gui;

TEST(LedStaticFormat, ValuesAreRightAlignedInSixCharacters) {
  struct Case {
    float value;
    int decimals;
    const char* text;
  } cases[] = {
      {3.14159f, 2, "  3.14"}, {1234.5f, 3, "1234.500"},  // wider than six: not cut
      {-1.5f, 2, " -1.50"},    {0.0f, 0, "     0"},
      {99.996f, 2, "100.00"},  {3.14159f, -1, "     3"},  // a negative count of decimals shows none
  };
  for (const Case& c : cases) {
    CLedStaticCtrl led;
    led.SetValue(c.value, c.decimals);
    EXPECT_EQ(led.GetText(), c.text) << c.value << " " << c.decimals;
  }
}

class LedStaticTest : public test::GuiTest {
 protected:
  void SetUp() override {
    test::GuiTest::SetUp();
    ASSERT_TRUE(m_Page.CreateWindow(nullptr, {0, 0, 640, 480}, WS_VISIBLE, 0));
    for (int i = 0; i < 3; ++i)
      ASSERT_TRUE(m_Led[i].CreateWindow(&m_Page, {10, 10 + 40 * i, 90, 38 + 40 * i}, WS_CHILD | WS_VISIBLE, 100 + i));
  }
  CWnd m_Page;
  CLedStaticCtrl m_Led[3];
};

TEST_F(LedStaticTest, DrawsBorderedBoxWithCentredText) {
  m_Led[0].SetValue(3.14159f, 2);
  m_Led[1].SetText("123456789.123");  // wider than the box: centred, both ends clipped
  m_Led[2].SetText("");
  Pump();
  const CBitmap& frame = Desk().Frame();
  // The empty one: border and fill only.
  EXPECT_EQ(frame.GetPixel(10, 90), Rgb(53, 62, 64));
  EXPECT_EQ(frame.GetPixel(89, 117), Rgb(53, 62, 64));
  for (int y = 91; y < 117; ++y)
    for (int x = 11; x < 89; ++x) ASSERT_EQ(frame.GetPixel(x, y), Rgb(28, 33, 36)) << x << "," << y;
  displaytest::ExpectMatchesGolden(frame, {0, 0, 100, 120}, "led_values");
}

}  // namespace
