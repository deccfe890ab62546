// The message box: its buttons, its keys, touches, the warning and error boxes and its look.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>

#include "button_test_support.h"
#include "ui/key_event.h"
#include "ui/msg_box.h"
#include "ui/splash_window.h"

namespace {

using namespace gui;

class MsgBoxTest : public test::GuiTest {
 protected:
  void TearDown() override {
    Desk().SetIdleHook(nullptr);
    GuiTest::TearDown();
  }
  // Presses and releases the keys one by one whenever the modal loop runs dry.
  void PressWhenIdle(std::deque<uint32_t> keys) {
    m_Keys = std::move(keys);
    Desk().SetIdleHook([this] {
      if (m_Keys.empty()) return;
      uint32_t k = m_Keys.front();
      m_Keys.pop_front();
      Desk().InjectKey(k, true);
      Desk().InjectKey(k, false);
    });
  }
  std::deque<uint32_t> m_Keys;
};

TEST_F(MsgBoxTest, ButtonSetsAreRightAligned) {
  struct Case {
    int buttons;
    std::vector<int> shownX;  // x of "是", "否", "取消"; -1 hidden
  } cases[] = {
      {MSGBOX_BTN_YES, {207, -1, -1}},
      {MSGBOX_BTN_YES | MSGBOX_BTN_NO, {149, 207, -1}},
      {MSGBOX_BTN_YES | MSGBOX_BTN_NO | MSGBOX_BTN_CANCEL, {91, 149, 207}},
      {MSGBOX_BTN_CANCEL, {-1, -1, 207}},
      {0xF8 | MSGBOX_BTN_YES, {207, -1, -1}},  // only the three low bits count
  };
  const int ids[3] = {IDOK, IDC_MSGBOX_NO, IDCANCEL};
  for (const Case& c : cases) {
    CPQMsgBox box(MSGBOX_ICON_WARNING, c.buttons, "text");
    ASSERT_TRUE(box.Create(true));
    EXPECT_EQ(box.GetWindowRect(), (Rect{140, 175, 410, 305}));
    EXPECT_EQ(box.GetButtons(), c.buttons & 7);
    for (int i = 0; i < 3; ++i) {
      CWnd* b = box.GetDlgItem(ids[i]);
      ASSERT_TRUE(b);
      if (c.shownX[i] < 0) {
        EXPECT_FALSE(b->IsShown()) << c.buttons << " " << i;
      } else {
        EXPECT_TRUE(b->IsShown()) << c.buttons << " " << i;
        EXPECT_EQ(b->GetRectInParent(), (Rect{c.shownX[i], 98, c.shownX[i] + 48, 125})) << c.buttons;
      }
    }
    box.DestroyWindow();
  }
}

TEST_F(MsgBoxTest, FrontPanelKeysChooseTheResult) {
  struct Case {
    int buttons;
    std::deque<uint32_t> keys;
    int result;
  } cases[] = {
      {MSGBOX_BTN_YES, {KEY_OK}, IDYES},
      {MSGBOX_BTN_YES, {KEY_BACK}, IDCANCEL},
      {MSGBOX_BTN_YES, {KEY_LEFT, KEY_RIGHT, KEY_LEFT, KEY_OK}, IDYES},  // one button: no moving
      {7, {KEY_LEFT, KEY_OK}, IDCANCEL},                                 // 0 -> 2
      {7, {KEY_LEFT, KEY_RIGHT, KEY_OK}, IDYES},                         // 2 -> 0
      {7, {KEY_RIGHT, KEY_OK}, IDNO},
      {MSGBOX_BTN_YES | MSGBOX_BTN_NO, {KEY_LEFT, KEY_OK}, IDNO},  // skips the hidden "取消"
      {7, {KEY_UP, KEY_DOWN, KEY_SHORTCUT_0, KEY_SHORTCUT_E, KEY_OK}, IDYES},
      {7, {KEY_ESCAPE}, IDCANCEL},  // left to the dialog manager
      {7, {KEY_RIGHT, KEY_BACK}, IDCANCEL},
  };
  for (Case& c : cases) {
    CPQMsgBox box(MSGBOX_ICON_QUESTION, c.buttons, "?");
    PressWhenIdle(c.keys);
    EXPECT_EQ(box.DoModal(), c.result) << c.buttons << " after " << c.keys.size() << " keys";
  }
}

TEST_F(MsgBoxTest, TouchedButtonsEndTheBox) {
  const int ids[3] = {IDOK, IDC_MSGBOX_NO, IDCANCEL};
  const int results[3] = {IDYES, IDNO, IDCANCEL};
  for (int i = 0; i < 3; ++i) {
    CPQMsgBox box(MSGBOX_ICON_NONE, 7, "tap");
    bool tapped = false;
    Desk().SetIdleHook([&] {
      if (tapped || !box.IsWindow()) return;
      tapped = true;
      Point p = buttontest::Centre(box.GetDlgItem(ids[i])->GetWindowRect());
      Desk().InjectTouch(p, TouchAction::Down);
      Desk().InjectTouch(p, TouchAction::Up);
    });
    EXPECT_EQ(box.DoModal(), results[i]);
  }
}

TEST_F(MsgBoxTest, WarningAndErrorBoxesLookLikeTheReference) {
  CBitmap warning, error;
  Desk().SetIdleHook([&] {
    CBitmap& shot = warning.IsNull() ? warning : error;
    shot = buttontest::Crop(Desk().Frame(), {140, 175, 410, 305});
    Desk().InjectKey(KEY_OK, true);
    Desk().InjectKey(KEY_OK, false);
  });
  EXPECT_EQ(ShowWarningBox("请检查输入数据范围"), IDYES);
  // A message longer than the band is clipped on its one line.
  EXPECT_EQ(ShowErrorBox("配置参数读取失败！配置参数读取失败！配置参数读取失败！"), IDYES);
  buttontest::ExpectMatchesGolden(warning, "msgbox_warning");
  buttontest::ExpectMatchesGolden(error, "msgbox_error");
  // Title band, message band and button band colours.
  EXPECT_EQ(warning.GetPixel(5, 5), Rgb(24, 44, 54));
  EXPECT_EQ(warning.GetPixel(5, 60), Rgb(67, 73, 78));
  EXPECT_EQ(warning.GetPixel(5, 110), Rgb(54, 58, 62));
  EXPECT_EQ(warning.GetPixel(0, 0), Rgb(123, 132, 139));
}

// The splash stays on top during the start-up; a box opened then is shown above it, and the
// splash is still there once the box has closed.
TEST_F(MsgBoxTest, ABoxOfTheStartUpIsShownAboveTheSplash) {
  CWnd main;
  ASSERT_TRUE(main.CreateWindow(nullptr, {0, 0, 640, 480}, WS_VISIBLE, 0));
  CSplashWindow::ShowSplash(&main);
  ASSERT_NE(g_pSplashWnd, nullptr);
  const Color splash = Desk().Frame().GetPixel(300, 190);
  ASSERT_NE(splash, Rgb(24, 44, 54));
  Color shown = splash;
  Desk().SetIdleHook([&] {
    shown = Desk().Frame().GetPixel(300, 190);  // the box's title band
    Desk().InjectKey(KEY_OK, true);
    Desk().InjectKey(KEY_OK, false);
  });
  EXPECT_EQ(ShowWarningBox("打开注册表失败"), IDYES);
  EXPECT_EQ(shown, Rgb(24, 44, 54));
  Pump();
  EXPECT_EQ(Desk().Frame().GetPixel(300, 190), splash);
  CSplashWindow::HideSplash();
}

TEST_F(MsgBoxTest, UnknownIconKindDrawsNoIcon) {
  for (int kind : {0, 5}) {
    CPQMsgBox box(kind, 1, "");
    ASSERT_TRUE(box.Create(true));
    Pump();
    CBitmap shot = buttontest::Crop(Desk().Frame(), {140, 175, 410, 305});
    for (int y = 44; y < 76; y += 4)
      for (int x = 31; x < 63; x += 4) EXPECT_EQ(shot.GetPixel(x, y), Rgb(67, 73, 78)) << kind;
    box.DestroyWindow();
  }
}

}  // namespace
