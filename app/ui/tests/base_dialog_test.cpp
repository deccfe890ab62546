// The screen base: pre-translation of keys and notifications through the real dispatch path,
// the default key handlers, simulated clicks and posts from other threads.
#include <gtest/gtest.h>

#include <thread>

#include "ui/base_dialog.h"
#include "ce/debug.h"
#include "gui/button.h"
#include "gui/desktop.h"
#include "gui_fixture.h"

namespace {

using namespace gui;

constexpr int kScreenTemplate = 500;
constexpr int kButtonId = 1000;

// The main window: records the keys that reach it.
class CMainProbe : public CWnd {
 public:
  void OnKeyDown(uint32_t key, uint32_t) override { log.push_back("main down " + std::to_string(key)); }
  void OnKeyUp(uint32_t key) override { log.push_back("main up " + std::to_string(key)); }
  std::vector<std::string> log;
};

class CScreen : public CBaseDialog {
 public:
  explicit CScreen(CWnd* parent) : CBaseDialog(kScreenTemplate, parent) {}
  void OnWaveUpdate() override { log.push_back("wave"); }
  void OnDataUpdate() override { log.push_back("data"); }
  void OnOK() override { log.push_back("closed ok"); }
  void OnCancel() override { log.push_back("closed cancel"); }
  bool OnCommand(int id, int code, CWnd* c) override {
    if (id == kButtonId) log.push_back("button " + std::to_string(code));
    return CBaseDialog::OnCommand(id, code, c);
  }
  void OnKeyDown(uint32_t key, uint32_t) override { log.push_back("screen down " + std::to_string(key)); }
  using CkeyEvent::OnKeyDown;  // the key target's handler stays beside the window's
  std::vector<std::string> log;
};

class BaseDialogTest : public test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    RegisterDialogTemplate(
        {kScreenTemplate,
         "page",
         WS_CHILD,
         {0, 0, 160, 160},
         20,
         400,
         {{kButtonId, kClassButton, "按钮", BS_PUSHBUTTON | WS_TABSTOP | WS_DBLCLKS, {10, 10, 60, 30}}}});
    ASSERT_TRUE(main.CreateWindow(nullptr, {0, 0, 640, 480}, WS_VISIBLE, 0));
    ASSERT_TRUE(screen.Create(true));
    screen.SetMainWnd(main.GetHandle());
    screen.SetFocus();
    Pump();
  }
  void TearDown() override {
    screen.DestroyWindow();
    main.DestroyWindow();
    GuiTest::TearDown();
  }
  CMainProbe main;
  CScreen screen{&main};
};

TEST_F(BaseDialogTest, PreTranslateRoutesKeysAndNotifications) {
  struct Case {
    uint32_t message;
    WPARAM wParam;
    std::vector<std::string> screenLog, mainLog;
  };
  const Case cases[] = {
      // Routed keys: the key-down is re-posted to the main window, which then also gets the up.
      {WM_KEYDOWN, KEY_OK, {}, {"main down 13", "main up 13"}},
      {WM_KEYDOWN, KEY_LEFT, {}, {"main down 37", "main up 37"}},
      {WM_KEYDOWN, KEY_SHORTCUT_E, {}, {"main down 69", "main up 69"}},
      {WM_KEYDOWN, KEY_EXIT, {}, {"main down 115", "main up 115"}},
      // Escape is swallowed: the dialog does not close.
      {WM_KEYDOWN, KEY_ESCAPE, {}, {}},
      // Another key gets the dialog's own handling (the focused screen sees it).
      {WM_KEYDOWN, '7', {"screen down 55"}, {}},
      // Any message whose first parameter is 27 is dropped, not only keys.
      {WM_APP + 5, 27, {}, {}},
      {WM_WAVE_UPDATE, 0, {"wave"}, {}},
      {WM_DATA_UPDATE, 0, {"data"}, {}},
  };
  for (const Case& c : cases) {
    screen.log.clear();
    main.log.clear();
    screen.SetFocus();
    if (c.message == WM_KEYDOWN) {
      Desk().InjectKey(uint32_t(c.wParam), true);
      Desk().InjectKey(uint32_t(c.wParam), false);
    } else {
      screen.PostMessage(c.message, c.wParam, 0);
    }
    Pump();
    EXPECT_EQ(screen.log, c.screenLog) << "message " << c.message << " key " << c.wParam;
    EXPECT_EQ(main.log, c.mainLog) << "message " << c.message << " key " << c.wParam;
  }
  EXPECT_TRUE(screen.IsWindowVisible());
}

TEST_F(BaseDialogTest, RoutedKeyMovesTheFocusToTheMainWindow) {
  Desk().InjectKey(KEY_DOWN, true);
  Pump();
  EXPECT_EQ(CWnd::GetFocus(), &main);
  EXPECT_EQ(CWnd::GetActiveWindow(), &main);
  EXPECT_FALSE(screen.IsActive());
  screen.SetFocus();
  EXPECT_TRUE(screen.IsActive());
}

TEST_F(BaseDialogTest, PostsFromOtherThreadsArriveAsNotifications) {
  std::thread worker([&] {
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(screen.PostWaveUpdate());
      EXPECT_TRUE(screen.PostDataUpdate());
    }
  });
  worker.join();
  Pump();
  EXPECT_EQ(screen.log, (std::vector<std::string>{"wave", "data", "wave", "data", "wave", "data"}));
}

TEST_F(BaseDialogTest, SimulateClickPressesOnceOrTwiceAndRestoresThePointer) {
  Desk().SetCursorPos({600, 400});
  Rect b = screen.GetDlgItem(kButtonId)->GetWindowRect();
  screen.SimulateClick(b.left + 5, b.top + 5, false);
  Pump();
  EXPECT_EQ(screen.log, (std::vector<std::string>{"button 0"}));
  EXPECT_EQ(Desk().GetCursorPos(), (Point{600, 400}));
  screen.log.clear();
  Desk().AdvanceTime(1000);
  // Double: press, release, second press (a double click on this button), release.
  screen.SimulateClick(b.left + 5, b.top + 5, true);
  Pump();
  EXPECT_EQ(screen.log, (std::vector<std::string>{"button 0", "button 0"}));
}

TEST(KeyEvent, DefaultHandlersWriteOneDebugLineEach) {
  std::vector<std::string> lines;
  ce::DebugSink old = ce::SetDebugSink([&](std::string_view s) { lines.emplace_back(s); });
  CkeyEvent target;
  target.OnPressLeft();
  target.OnKeyLeft();
  target.OnKeyRight();
  target.OnKeyUp();
  target.OnKeyDown();
  target.OnKeyOk();
  target.OnKeyCancel();
  ce::SetDebugSink(old);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "Not Implement CkeyEvent OnKeyLeft\r\n", "Not Implement CkeyEvent OnKeyRight\r\n",
                       "Not Implement CkeyEvent OnKeyUp\r\n", "Not Implement CkeyEvent OnKeyDown\r\n",
                       "Not Implement CkeyEvent OnKeyOk\r\n", "Not Implement CkeyEvent OnKeyCancel\r\n"}));
  EXPECT_EQ(target.GetEditState(), 0);
  target.SetEditState(3);
  EXPECT_EQ(target.GetEditState(), 3);
  EXPECT_EQ(target.GetState2(), 0);
}

}  // namespace
