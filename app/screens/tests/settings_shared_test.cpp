// The pieces the settings pages share: edit setters, control adapters, the keyboard rule of
// value fields, the page background, the focus frame and the tab row.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "screens/settings/control_adapters.h"
#include "screens/settings/edit_values.h"
#include "gui/desktop.h"
#include "gui_fixture.h"
#include "ui/key_event.h"
#include "screens/settings/keyboard_edit.h"
#include "screens/settings/settings_look.h"
#include "modal_script.h"
#include "ui/soft_keyboard.h"

namespace {

using namespace gui;

const bool kProgramDirSet = (setenv("KX_PROGRAM_DIR", KX_SCREENS_PROGRAM_DIR, 1), true);

class SettingsSharedTest : public test::GuiTest {
 protected:
  void SetUp() override {
    test::GuiTest::SetUp();
    ASSERT_TRUE(m_Screen.CreateWindow(nullptr, {0, 0, 640, 480}, WS_VISIBLE, 0));
    ASSERT_TRUE(m_Field.CreateWindow(&m_Screen, {20, 20, 200, 45}, WS_VISIBLE | WS_CHILD, 7));
  }
  static CDesktop& Desk() { return *CDesktop::Get(); }
  void TearDown() override {
    Desk().SetIdleHook(nullptr);
    test::GuiTest::TearDown();
  }
  void InitMode(int mode) {
    if (mode == CPQEdit::kAddress || mode == CPQEdit::kText) ASSERT_TRUE(m_Field.InitText(mode, 15, "10.1.2.3", ""));
    else ASSERT_TRUE(m_Field.InitNumber(mode, 6, 3, mode == CPQEdit::kDecimal ? 2 : 0, ""));
    m_Field.SetIntValue(5);
    m_Field.SetFloatValue(5.5f);
  }
  std::string Text() {
    std::string s;
    m_Field.GetText(&s);
    return s;
  }
  CWnd m_Screen;
  CKeyboardEdit m_Field;
};

TEST_F(SettingsSharedTest, EditSettersFollowTheFieldMode) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    int mode;
    bool fromFloat;
    float value;
    int32_t intAfter;
    float floatAfter;
  };
  const Case cases[] = {
      {CPQEdit::kInteger, false, 42, 42, 5.5f},
      {CPQEdit::kInteger, true, 2.9f, 2, 5.5f},
      {CPQEdit::kInteger, true, -2.9f, -2, 5.5f},  // toward zero
      {CPQEdit::kInteger, true, 3e9f, std::numeric_limits<int32_t>::max(), 5.5f},
      {CPQEdit::kInteger, true, -3e9f, std::numeric_limits<int32_t>::min(), 5.5f},
      {CPQEdit::kInteger, true, kNaN, 0, 5.5f},
      {CPQEdit::kDecimal, false, 42, 5, 42.0f},
      {CPQEdit::kDecimal, true, 1.25f, 5, 1.25f},
      {CPQEdit::kAddress, false, 42, 5, 5.5f},  // addresses and texts are left alone
      {CPQEdit::kAddress, true, 1.25f, 5, 5.5f},
      {CPQEdit::kText, true, 1.25f, 5, 5.5f},
  };
  for (const Case& c : cases) {
    InitMode(c.mode);
    if (c.fromFloat) SetEditFromFloat(m_Field, c.value);
    else SetEditFromInt(m_Field, int32_t(c.value));
    EXPECT_EQ(m_Field.GetIntValue(), c.intAfter) << c.mode << " " << c.value;
    EXPECT_FLOAT_EQ(m_Field.GetFloatValue(), c.floatAfter) << c.mode << " " << c.value;
  }
}

TEST_F(SettingsSharedTest, AdaptersReadTheControls) {
  InitMode(CPQEdit::kDecimal);
  m_Field.SetFloatValue(3.75f);
  CPQEditAdapter edit(m_Field);
  EXPECT_EQ(edit.GetMode(), CPQEdit::kDecimal);
  EXPECT_FLOAT_EQ(edit.GetFloatValue(), 3.75f);
  int32_t asInt = 0;
  GetEditInt(edit, &asInt);
  EXPECT_EQ(asInt, 3);

  CComboBoxExtend box;
  ASSERT_TRUE(box.CreateWindow(&m_Screen, {20, 60, 170, 86}, WS_VISIBLE | WS_CHILD, 8));
  box.Initialize(4);
  CComboBoxExtendAdapter boxAdapter(box);
  EXPECT_EQ(boxAdapter.GetCurSel(), -1);
  box.AddString("a");
  box.AddString("b");
  box.SetCurSel(1);
  EXPECT_EQ(boxAdapter.GetCurSel(), 1);

  CHarmCurCtrl table;
  ASSERT_TRUE(table.CreateWindow(&m_Screen, {0, 100, 500, 400}, WS_VISIBLE | WS_CHILD, 9));
  ASSERT_TRUE(table.Init());
  float values[IHarmCurCtrl::kValueCount];
  for (int i = 0; i < IHarmCurCtrl::kValueCount; ++i) values[i] = 0.5f + float(i);
  table.SetValues(values);
  float read[IHarmCurCtrl::kValueCount] = {};
  CHarmCurCtrlAdapter(table).GetValues(read);
  for (int i = 0; i < IHarmCurCtrl::kValueCount; ++i) EXPECT_FLOAT_EQ(read[i], values[i]) << i;
}

TEST_F(SettingsSharedTest, WindowTextIsTheValue) {
  struct Case {
    int mode;
    std::string written;
    std::string shown;  // window text afterwards
    int32_t intValue;
  };
  const Case cases[] = {
      {CPQEdit::kInteger, "123", "123", 123},
      {CPQEdit::kInteger, "12a", "5", 5},  // not a number: the value stays
      {CPQEdit::kInteger, "", "5", 5},
      {CPQEdit::kDecimal, "2.5", "2.50", 5},
      {CPQEdit::kDecimal, "x", "5.50", 5},
      {CPQEdit::kAddress, "192.168.2.20", "192.168.2.20", 5},
      {CPQEdit::kText, "00-11-22", "00-11-22", 5},
  };
  for (const Case& c : cases) {
    InitMode(c.mode);
    m_Field.SetWindowText(c.written);
    EXPECT_EQ(m_Field.GetWindowText(), c.shown) << c.written;
    EXPECT_EQ(m_Field.GetIntValue(), c.intValue) << c.written;
  }
  InitMode(CPQEdit::kAddress);
  m_Field.SetWindowText("192.168.2.20");
  EXPECT_EQ(m_Field.GetAddressPart(2), 2);
  EXPECT_EQ(m_Field.GetAddressPart(3), 20);
  m_Field.SetText("10.0.0.9", false);  // set by code: the window text follows on the next sync
  m_Field.SyncWindowText();
  EXPECT_EQ(m_Field.GetWindowText(), "10.0.0.9");
}

TEST_F(SettingsSharedTest, KeyboardOpensOnTheShownValueAndWritesTheAcceptedText) {
  InitMode(CPQEdit::kAddress);
  m_Field.SetText("10.1.2.3", false);
  std::string opened;
  screentest::CModalScript script;
  script.Add([&] {
    auto* kb = screentest::TopWindow<CSoftKeybordDlg>();
    ASSERT_NE(kb, nullptr);
    opened = kb->Edit().GetWindowText();
    kb->Edit().SetWindowText("");
  });
  script.Type("172.16.0.1");
  script.Enter();
  script.Install([] {
    Desk().InjectKey(KEY_BACK, true);
    Desk().InjectKey(KEY_BACK, false);
  });
  EXPECT_TRUE(RunFieldKeyboard(m_Field, kLanFields[0][0], KEYBOARD_LAYOUT_NUMERIC));
  EXPECT_EQ(opened, "10.1.2.3");
  EXPECT_EQ(Text(), "172.16.0.1");
  EXPECT_EQ(m_Field.GetAddressPart(0), 172);
}

TEST_F(SettingsSharedTest, KeyboardRefusalKeepsTheField) {
  InitMode(CPQEdit::kAddress);
  m_Field.SetText("10.1.2.3", false);
  screentest::CModalScript script;
  script.Add([] { screentest::TopWindow<CSoftKeybordDlg>()->Edit().SetWindowText(""); });
  script.Type("127.0.0.1");
  script.Enter();  // refused: a warning box comes up over the keyboard
  script.Add([] { EXPECT_EQ(screentest::TopWindow<CSoftKeybordDlg>(), nullptr); });
  script.Install([] {
    Desk().InjectKey(KEY_BACK, true);
    Desk().InjectKey(KEY_BACK, false);
  });
  EXPECT_FALSE(RunFieldKeyboard(m_Field, kLanFields[0][0], KEYBOARD_LAYOUT_NUMERIC));
  EXPECT_EQ(Text(), "10.1.2.3");
}

TEST(SettingsLookTest, BackdropBandFillAndLines) {
  const SettingsBackdrop backdrop{
      99,
      Rgb(71, 86, 99),
      Rgb(52, 64, 75),
      100,
      kSettingsFill,
      525,
      {{{99, Rgb(68, 80, 90)}, {100, Rgb(31, 38, 45)}, {400, Rgb(12, 14, 16)}, {401, Rgb(100, 100, 100)}}}};
  CPageImage image;
  ASSERT_TRUE(image.Create({525, 480}));
  DrawSettingsBackdrop(image.DC(), backdrop, {525, 480});
  const CBitmap& bmp = image.Bitmap();
  EXPECT_EQ(bmp.GetPixel(10, 0), Rgb(71, 86, 99));
  const Color bandEnd = bmp.GetPixel(10, 98);
  EXPECT_NEAR(bandEnd.r, 52, 1);
  EXPECT_NEAR(bandEnd.g, 64, 1);
  EXPECT_NEAR(bandEnd.b, 75, 1);
  for (int x : {0, 300, 524}) {
    EXPECT_EQ(bmp.GetPixel(x, 99), Rgb(68, 80, 90)) << x;
    EXPECT_EQ(bmp.GetPixel(x, 100), Rgb(31, 38, 45)) << x;
    EXPECT_EQ(bmp.GetPixel(x, 400), Rgb(12, 14, 16)) << x;
    EXPECT_EQ(bmp.GetPixel(x, 401), Rgb(100, 100, 100)) << x;
    EXPECT_EQ(bmp.GetPixel(x, 101), kSettingsFill) << x;
    EXPECT_EQ(bmp.GetPixel(x, 479), kSettingsFill) << x;
  }
}

TEST(SettingsLookTest, FocusFrameIsTwoPixelsOutsideTheGrownRectangle) {
  CPageImage image;
  ASSERT_TRUE(image.Create({200, 100}));
  image.DC().FillSolidRect({0, 0, 200, 100}, kSettingsFill);
  DrawFocusFrame(image.DC(), {50, 30, 150, 60});
  const CBitmap& bmp = image.Bitmap();
  // Frame on the grown rectangle (49, 29)-(151, 61); the inside keeps its colour.
  EXPECT_EQ(bmp.GetPixel(100, 29), kFocusFrameColor);
  EXPECT_EQ(bmp.GetPixel(49, 45), kFocusFrameColor);
  EXPECT_EQ(bmp.GetPixel(100, 45), kSettingsFill);
  EXPECT_EQ(bmp.GetPixel(100, 32), kSettingsFill);
  EXPECT_EQ(bmp.GetPixel(100, 20), kSettingsFill);
  EXPECT_EQ(bmp.GetPixel(40, 45), kSettingsFill);
}

TEST(SettingsLookTest, TabsSelectAndHit) {
  ASSERT_TRUE(kProgramDirSet);
  CSettingsTabs tabs(3);
  EXPECT_TRUE(tabs.LoadSkin());
  tabs.Setup({{15, 32, 125, 70}, {145, 32, 255, 70}, {275, 32, 385, 70}}, {"a", "b", "c"});
  tabs.Select(1);
  EXPECT_EQ(tabs.GetState(0), CSettingsTabs::kNormal);
  EXPECT_EQ(tabs.GetState(1), CSettingsTabs::kSelected);
  EXPECT_EQ(tabs.GetRect(2), (Rect{275, 32, 385, 70}));
  EXPECT_EQ(tabs.HitTest({150, 40}), 1);
  EXPECT_EQ(tabs.HitTest({130, 40}), -1);
}

}  // namespace
