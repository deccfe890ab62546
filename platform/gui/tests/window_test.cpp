// Message routing, focus, timers and hit-testing of the window layer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "gui/button.h"
#include "gui/dialog.h"
#include "gui/static_control.h"
#include "gui/window.h"
#include "gui_fixture.h"

namespace gui::test {
namespace {

// A window that records what reaches it.
class CProbe : public CWnd {
 public:
  explicit CProbe(std::vector<std::string>* log, std::string name) : m_Log(log), m_Name(std::move(name)) {}
  bool PreTranslateMessage(Msg& msg) override {
    if (msg.message != WM_KEYDOWN && msg.message != WM_APP) return false;
    m_Log->push_back(m_Name + ".pre");
    return m_Name == m_StopAt;
  }
  LRESULT WindowProc(uint32_t msg, WPARAM w, LPARAM l) override {
    if (msg == WM_KEYDOWN || msg == WM_KEYUP || msg == WM_APP)
      m_Log->push_back(m_Name + (msg == WM_KEYUP ? ".up" : ".proc") + ":" + std::to_string(w) + ":" +
                       std::to_string(l));
    if (msg == WM_LBUTTONDOWN)
      m_Log->push_back(m_Name + ".down:" + std::to_string(LowWord(l)) + "," + std::to_string(HighWord(l)));
    if (msg == WM_TIMER)
      m_Log->push_back(m_Name + ".timer" + std::to_string(w) + "@" + std::to_string(CDesktop::Get()->NowMs()));
    return CWnd::WindowProc(msg, w, l);
  }
  bool OnCommand(int id, int code, CWnd*) override {
    m_Log->push_back(m_Name + ".command:" + std::to_string(id) + ":" + std::to_string(code));
    return true;
  }
  bool OnReflect(uint32_t msg, WPARAM, LPARAM, LRESULT*) override {
    if (msg != WM_COMMAND) return false;
    m_Log->push_back(m_Name + ".reflect");
    return m_HandleReflected;
  }
  std::string m_StopAt;
  bool m_HandleReflected = false;

 private:
  std::vector<std::string>* m_Log;
  std::string m_Name;
};

class WindowTest : public GuiTest {
 protected:
  void Build() {
    ASSERT_TRUE(top.CreateWindow(nullptr, {0, 0, 640, 480}, WS_VISIBLE, 0));
    ASSERT_TRUE(mid.CreateWindow(&top, {100, 100, 400, 400}, WS_VISIBLE, 1));
    ASSERT_TRUE(leaf.CreateWindow(&mid, {10, 10, 110, 60}, WS_VISIBLE, 2));
  }
  std::vector<std::string> log;
  CProbe top{&log, "top"}, mid{&log, "mid"}, leaf{&log, "leaf"};
};

TEST_F(WindowTest, PreTranslateWalksFromTargetUpAndStopsWhereHandled) {
  Build();
  struct Case {
    std::string stopAt;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"", {"leaf.pre", "mid.pre", "top.pre", "leaf.proc:8:0"}},
      {"leaf", {"leaf.pre"}},
      {"mid", {"leaf.pre", "mid.pre"}},
      {"top", {"leaf.pre", "mid.pre", "top.pre"}},
  };
  for (const Case& c : cases) {
    log.clear();
    top.m_StopAt = mid.m_StopAt = leaf.m_StopAt = c.stopAt;
    leaf.PostMessage(WM_APP, 8, 0);
    Pump();
    EXPECT_EQ(log, c.expected) << "stop at '" << c.stopAt << "'";
  }
}

TEST_F(WindowTest, KeysGoToTheFocusWindowTakenWhenTheKeyIsRead) {
  Build();
  leaf.SetFocus();
  // Down and up are queued together; the focus moves while the down is handled, so the up is
  // delivered to the new focus window.
  leaf.m_StopAt = "none";
  Desk().InjectKey(13, true);
  Desk().InjectKey(13, true);  // auto-repeat: previous-state bit set
  Desk().InjectKey(13, false);
  Msg m;
  ASSERT_TRUE(Desk().PeekMessage(&m));
  EXPECT_EQ(m.hwnd, leaf.GetHandle());
  EXPECT_EQ(m.lParam, 1);
  Desk().DispatchMessage(m);
  ASSERT_TRUE(Desk().PeekMessage(&m));
  EXPECT_EQ(m.lParam, LPARAM(1 | (1u << 30)));
  mid.SetFocus();
  ASSERT_TRUE(Desk().PeekMessage(&m));
  EXPECT_EQ(m.hwnd, mid.GetHandle());
  EXPECT_EQ(m.message, WM_KEYUP);
  EXPECT_EQ(uint32_t(m.lParam), 1u | (1u << 30) | (1u << 31));
}

TEST_F(WindowTest, CommandsAreReflectedToTheSenderFirst) {
  Build();
  leaf.m_HandleReflected = false;
  leaf.NotifyParent(BN_CLICKED);
  EXPECT_EQ(log, (std::vector<std::string>{"leaf.reflect", "mid.command:2:0"}));
  log.clear();
  leaf.m_HandleReflected = true;
  leaf.NotifyParent(BN_CLICKED);
  EXPECT_EQ(log, (std::vector<std::string>{"leaf.reflect"}));
}

TEST_F(WindowTest, TimersFireInDueOrderOnTheVirtualClock) {
  Build();
  leaf.SetTimer(7, 300);
  mid.SetTimer(9, 500);
  Desk().AdvanceTime(1000);
  EXPECT_EQ(log, (std::vector<std::string>{"leaf.timer7@300", "mid.timer9@500", "leaf.timer7@600", "leaf.timer7@900",
                                           "mid.timer9@1000"}));
  log.clear();
  EXPECT_TRUE(leaf.KillTimer(7));
  EXPECT_FALSE(leaf.KillTimer(7));
  mid.SetTimer(9, 100);  // restarting re-arms from now
  Desk().AdvanceTime(250);
  EXPECT_EQ(log, (std::vector<std::string>{"mid.timer9@1100", "mid.timer9@1200"}));
  log.clear();
  mid.DestroyWindow();  // a destroyed window's timers stop with it
  Desk().AdvanceTime(1000);
  EXPECT_TRUE(log.empty());
}

TEST_F(WindowTest, TouchesHitTheTopmostVisibleEnabledWindow) {
  Build();
  CProbe over(&log, "over");
  ASSERT_TRUE(over.CreateWindow(&mid, {50, 30, 150, 130}, WS_VISIBLE, 3));  // above leaf, overlapping it
  struct Case {
    const char* what;
    std::function<void()> setup;
    Point at;
    std::string expected;
  };
  const Case cases[] = {
      {"overlap goes to the upper sibling", [] {}, {170, 150}, "over.down:20,20"},
      {"leaf alone", [] {}, {115, 115}, "leaf.down:5,5"},
      {"outside children goes to the parent", [] {}, {390, 390}, "mid.down:290,290"},
      {"hidden upper sibling", [&] { over.ShowWindow(false); }, {170, 150}, "leaf.down:60,40"},
      {"disabled leaf passes to its parent", [&] { leaf.EnableWindow(false); }, {170, 150}, "mid.down:70,50"},
      {"region excludes the point",
       [&] {
         leaf.EnableWindow(true);
         leaf.SetWindowRegion({{0, 0, 10, 10}});
       },
       {170, 150},
       "mid.down:70,50"},
      {"capture takes every touch", [&] { over.SetCapture(); }, {5, 5}, "over.down:-145,-125"},
  };
  for (const Case& c : cases) {
    log.clear();
    c.setup();
    Desk().InjectTouch(c.at, TouchAction::Down);
    Pump();
    ASSERT_EQ(log.size(), 1u) << c.what;
    EXPECT_EQ(log[0], c.expected) << c.what;
  }
}

TEST_F(WindowTest, StaticsWithoutNotifyLetTouchesThroughToTheWindowBelow) {
  Build();
  CStatic picture, label;
  ASSERT_TRUE(picture.CreateWindow(&mid, {10, 100, 110, 200}, WS_VISIBLE | SS_BITMAP, 4));
  ASSERT_TRUE(label.CreateWindow(&mid, {150, 100, 250, 200}, WS_VISIBLE | SS_NOTIFY, 5));
  Tap({150, 250});  // on the picture: mid gets it in its own coordinates
  Tap({300, 250});  // on the notifying label: it clicks
  EXPECT_EQ(log, (std::vector<std::string>{"mid.down:50,150", "mid.command:5:0"}));
}

TEST_F(WindowTest, PostMessageIsSafeFromOtherThreads) {
  Build();
  std::atomic<int> posted{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i) posted += PostMessage(leaf.GetHandle(), WM_APP, 1, 2) ? 1 : 0;
    });
  for (auto& t : threads) t.join();
  Pump();
  EXPECT_EQ(posted.load(), 200);
  EXPECT_EQ(std::count(log.begin(), log.end(), "leaf.proc:1:2"), 200);
  WindowHandle gone = leaf.GetHandle();
  leaf.DestroyWindow();
  EXPECT_FALSE(PostMessage(gone, WM_APP));
  EXPECT_EQ(CWnd::FromHandle(gone), nullptr);
}

TEST_F(WindowTest, SendMessageFromAnotherThreadWaitsForTheUiThread) {
  Build();
  class CAnswer : public CWnd {
   public:
    LRESULT WindowProc(uint32_t msg, WPARAM w, LPARAM l) override {
      if (msg == WM_APP) return LRESULT(w * 2) + (std::this_thread::get_id() == ui ? 1 : 0);
      return CWnd::WindowProc(msg, w, l);
    }
    std::thread::id ui = std::this_thread::get_id();
  } answer;
  ASSERT_TRUE(answer.CreateWindow(nullptr, {0, 0, 10, 10}, 0, 0));
  std::atomic<LRESULT> result{-1};
  std::thread worker([&] { result = answer.SendMessage(WM_APP, 20); });
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (result.load() == -1 && std::chrono::steady_clock::now() < deadline) Desk().PumpPending();
  worker.join();
  EXPECT_EQ(result.load(), 41);  // handled on the UI thread
}

TEST_F(WindowTest, WaitingForAWorkerAnswersItsSendsAndNothingElse) {
  Build();
  std::atomic<bool> finished{false};
  std::atomic<LRESULT> result{-1};
  top.PostMessage(WM_APP, 7);
  // The worker sends twice before it ends; the posted message waits for the loop.
  std::thread worker([&] {
    leaf.SendMessage(WM_APP, 1);
    result = leaf.SendMessage(WM_APP, 2);
    finished = true;
  });
  Desk().AnswerSendsUntil([&] { return finished.load(); });
  worker.join();
  EXPECT_EQ(log, (std::vector<std::string>{"leaf.proc:1:0", "leaf.proc:2:0"}));
  Pump();
  EXPECT_EQ(log.back(), "top.proc:7:0");
}

// Windows belong to the UI thread: in test builds any other call from elsewhere stops the program.
TEST_F(WindowTest, TouchingAWindowOutsideTheUiThreadStopsTheTestBuild) {
  Build();
  const std::pair<const char*, std::function<void()>> calls[] = {
      {"InvalidateRect", [&] { leaf.Invalidate(); }},
      {"ShowWindow", [&] { leaf.ShowWindow(false); }},
      {"MoveWindow",
       [&] {
         leaf.MoveWindow({0, 0, 5, 5});
       }},
      {"SetWindowText", [&] { leaf.SetWindowText("x"); }},
      {"GetDC", [&] { leaf.GetDC(); }},
      {"SetTimer", [&] { leaf.SetTimer(1, 10); }},
  };
  for (const auto& [name, call] : calls) {
    EXPECT_DEATH(std::thread(call).join(), std::string("CWnd::") + name + " called outside the UI thread") << name;
  }
}

// A window painting itself in one colour.
class CSolid : public CWnd {
 public:
  explicit CSolid(Color c) : m_Color(c) {}
  void OnPaint(CDC& dc) override { dc.FillSolidRect(GetClientRect(), m_Color); }
  Color m_Color;
};

TEST_F(GuiTest, PaintingKeepsChildrenAboveParentsAndUncoversOnHide) {
  CSolid back(Rgb(0, 0, 255)), child(Rgb(255, 0, 0)), popup(Rgb(0, 255, 0));
  ASSERT_TRUE(back.CreateWindow(nullptr, {0, 0, 640, 480}, WS_VISIBLE, 0));
  ASSERT_TRUE(child.CreateWindow(&back, {10, 10, 50, 50}, WS_VISIBLE, 1));
  ASSERT_TRUE(popup.CreateWindow(nullptr, {30, 30, 100, 100}, WS_VISIBLE, 0));
  Pump();
  const CBitmap& f = Desk().Frame();
  EXPECT_EQ(f.GetPixel(5, 5), Rgb(0, 0, 255));
  EXPECT_EQ(f.GetPixel(20, 20), Rgb(255, 0, 0));
  EXPECT_EQ(f.GetPixel(40, 40), Rgb(0, 255, 0));
  back.Invalidate();  // the parent repaints; child and popup stay on top
  Pump();
  EXPECT_EQ(f.GetPixel(20, 20), Rgb(255, 0, 0));
  EXPECT_EQ(f.GetPixel(40, 40), Rgb(0, 255, 0));
  popup.ShowWindow(false);
  Pump();
  EXPECT_EQ(f.GetPixel(40, 40), Rgb(255, 0, 0));
  EXPECT_EQ(f.GetPixel(60, 60), Rgb(0, 0, 255));
  child.MoveWindow({200, 200, 220, 220});
  Pump();
  EXPECT_EQ(f.GetPixel(20, 20), Rgb(0, 0, 255));
  EXPECT_EQ(f.GetPixel(210, 210), Rgb(255, 0, 0));
  EXPECT_GT(static_cast<CHeadlessBackend&>(Desk().Backend()).Presents(), 0);
}

// A window with WS_CLIPSIBLINGS leaves the siblings above it alone, also when it draws outside
// a paint (through GetDC); one without the style draws over them.
TEST_F(GuiTest, ClipSiblingsKeepsTheDrawingOffTheVisibleSiblingsAbove) {
  CSolid back(Rgb(0, 0, 255)), caption(Rgb(0, 255, 0)), hidden(Rgb(255, 255, 0));
  ASSERT_TRUE(back.CreateWindow(nullptr, {0, 0, 640, 480}, WS_VISIBLE, 0));
  struct Case {
    uint32_t style;
    Color underCaption;
  };
  for (const Case& c : {Case{WS_VISIBLE | WS_CLIPSIBLINGS, Rgb(0, 255, 0)}, Case{WS_VISIBLE, Rgb(255, 0, 0)}}) {
    CSolid diagram(Rgb(255, 0, 0));
    ASSERT_TRUE(diagram.CreateWindow(&back, {0, 0, 200, 200}, c.style, 1));
    ASSERT_TRUE(caption.CreateWindow(&back, {50, 190, 150, 220}, WS_VISIBLE, 2));
    ASSERT_TRUE(hidden.CreateWindow(&back, {0, 0, 20, 20}, 0, 3));
    Pump();
    std::unique_ptr<CDC> dc = diagram.GetDC();
    dc->FillSolidRect(diagram.GetClientRect(), Rgb(255, 0, 0));
    const CBitmap& f = Desk().Frame();
    EXPECT_EQ(f.GetPixel(100, 195), c.underCaption) << c.style;
    EXPECT_EQ(f.GetPixel(100, 185), Rgb(255, 0, 0)) << c.style;
    EXPECT_EQ(f.GetPixel(10, 10), Rgb(255, 0, 0)) << "a hidden sibling is drawn over";
    EXPECT_EQ(f.GetPixel(100, 215), Rgb(0, 255, 0)) << "the caption below the diagram";
    caption.DestroyWindow();
    hidden.DestroyWindow();
  }
}

// A window painted at once (UpdateWindow) while the area of a window hidden beside it is still
// pending: what lies below is painted first, so the later paints do not cover it.
TEST_F(GuiTest, UpdateWindowPaintsWhatIsPendingBelowFirst) {
  CSolid back(Rgb(0, 0, 255)), old(Rgb(0, 255, 0)), page(Rgb(255, 0, 0));
  ASSERT_TRUE(back.CreateWindow(nullptr, {0, 0, 640, 480}, WS_VISIBLE, 0));
  ASSERT_TRUE(old.CreateWindow(&back, {0, 0, 300, 300}, WS_VISIBLE, 1));
  ASSERT_TRUE(page.CreateWindow(&back, {0, 0, 300, 300}, 0, 2));
  Pump();
  old.ShowWindow(false);
  page.ShowWindow(true);
  page.UpdateWindow();
  Pump();
  EXPECT_EQ(Desk().Frame().GetPixel(150, 150), Rgb(255, 0, 0));
  EXPECT_EQ(Desk().Frame().GetPixel(350, 150), Rgb(0, 0, 255));
}

// Dialogs: modal loops nest and end in order; the owner is disabled while a modal dialog runs.
constexpr int kOuterId = 9001, kInnerId = 9002;

class CNestingDialog : public CDialog {
 public:
  CNestingDialog(int id, CWnd* parent, std::vector<std::string>* log) : CDialog(id, parent), m_Log(log) {}
  bool OnInitDialog() override {
    m_Log->push_back("init" + std::to_string(GetTemplateId()));
    if (GetTemplateId() == kOuterId) PostMessage(WM_APP);
    return true;
  }
  LRESULT WindowProc(uint32_t msg, WPARAM w, LPARAM l) override {
    if (msg == WM_APP) {
      CNestingDialog inner(kInnerId, this, m_Log);
      m_Inner = &inner;
      int r = inner.DoModal();
      m_Inner = nullptr;
      m_Log->push_back("inner=" + std::to_string(r));
      return 0;
    }
    return CDialog::WindowProc(msg, w, l);
  }
  CNestingDialog* m_Inner = nullptr;
  std::vector<std::string>* m_Log;
};

TEST_F(GuiTest, ModalLoopsNestAndEndInnermostFirst) {
  RegisterDialogTemplate({kOuterId,
                          "outer",
                          DS_CENTER,
                          {0, 0, 160, 100},
                          20,
                          400,
                          {{IDOK, kClassButton, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, {10, 70, 60, 90}}}});
  RegisterDialogTemplate({kInnerId, "inner", DS_CENTER, {0, 0, 100, 60}, 20, 400, {}});
  std::vector<std::string> log;
  CNestingDialog dlg(kOuterId, nullptr, &log);
  // Whenever the loop runs dry, escape is pressed: first the inner dialog ends, then the outer.
  Desk().SetIdleHook([&] {
    if (dlg.m_Inner) log.push_back(dlg.IsWindowEnabled() ? "owner-enabled" : "owner-disabled");
    Desk().InjectKey(VK_ESCAPE, true);
  });
  int r = dlg.DoModal();
  EXPECT_EQ(log, (std::vector<std::string>{"init9001", "init9002", "owner-disabled", "inner=2"}));
  EXPECT_EQ(r, IDCANCEL);
  EXPECT_FALSE(dlg.IsWindow());

  // Enter presses the default push button: IDOK.
  CNestingDialog plain(kOuterId, nullptr, &log);
  Desk().SetIdleHook([&] {
    if (plain.m_Inner) Desk().InjectKey(VK_ESCAPE, true);
    else Desk().InjectKey(VK_RETURN, true);
  });
  EXPECT_EQ(plain.DoModal(), IDOK);
  Desk().SetIdleHook(nullptr);
}

TEST_F(GuiTest, DialogsOfAMainWindowKeptOnTopComeAboveIt) {
  RegisterDialogTemplate({kInnerId, "inner", DS_CENTER, {0, 0, 100, 60}, 20, 400, {}});
  CWnd main;
  ASSERT_TRUE(main.CreateWindow(nullptr, {0, 0, 640, 480}, WS_VISIBLE | WS_TOPMOST, 0));
  Desk().SetMainWindow(&main);
  CDialog dlg(kInnerId, nullptr);
  ASSERT_TRUE(dlg.Create(true));
  EXPECT_EQ(Desk().TopLevels().back(), &dlg);
  const Rect r = dlg.GetWindowRect();
  EXPECT_EQ(Desk().WindowFromPoint({(r.left + r.right) / 2, (r.top + r.bottom) / 2}), &dlg);
  dlg.DestroyWindow();
  Desk().SetMainWindow(nullptr);
  main.DestroyWindow();
}

}  // namespace
}  // namespace gui::test
