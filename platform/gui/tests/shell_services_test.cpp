// What the application shell takes from the window layer: the main window as default parent, the
// system message box, the bound on posted messages and stop requests.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "ce/debug.h"
#include "gui/dialog.h"
#include "gui/message_box.h"
#include "gui_fixture.h"
#include "temp_device_dir.h"

namespace gui::test {
namespace {

constexpr int kPageId = 9101;
constexpr int kPopupId = 9102;

// Captures the debug output while it lives.
class DebugLines {
 public:
  DebugLines() {
    ce::SetDebugSink([this](std::string_view line) {
      std::lock_guard<std::mutex> lock(m_Mu);
      m_Text.append(line);
    });
  }
  ~DebugLines() { ce::SetDebugSink(nullptr); }
  std::string Text() {
    std::lock_guard<std::mutex> lock(m_Mu);
    return m_Text;
  }

 private:
  std::mutex m_Mu;
  std::string m_Text;
};

class ShellServicesTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    RegisterDialogTemplate({kPageId, "", WS_CHILD, {0, 0, 100, 100}, 20, 400, {}});
    RegisterDialogTemplate({kPopupId, "", 0, {0, 0, 100, 100}, 20, 400, {}});
  }
  CDialog m_Main{kPopupId, nullptr};
};

// The main window: a dialog without parent is placed in it (a page) or owned by it (a modal
// box, which disables it while it runs); the main window itself stays top-level.
TEST_F(ShellServicesTest, DialogsWithoutParentTakeTheMainWindow) {
  Desk().SetMainWindow(&m_Main);
  ASSERT_TRUE(m_Main.Create(true));
  EXPECT_EQ(m_Main.GetParent(), nullptr);
  EXPECT_EQ(Desk().GetMainWindow(), &m_Main);

  CDialog page(kPageId, nullptr);
  ASSERT_TRUE(page.Create(true));
  EXPECT_EQ(page.GetParent(), &m_Main);

  CDialog box(kPopupId, nullptr);
  bool mainEnabledDuringBox = true;
  Desk().SetIdleHook([&] {
    mainEnabledDuringBox = m_Main.IsWindowEnabled();
    box.EndDialog(IDOK);
    box.PostMessage(WM_APP);  // the loop looks at the end after a message
  });
  EXPECT_EQ(box.DoModal(), IDOK);
  EXPECT_FALSE(mainEnabledDuringBox);
  EXPECT_TRUE(m_Main.IsWindowEnabled());

  m_Main.DestroyWindow();
  EXPECT_EQ(Desk().GetMainWindow(), nullptr);
  CDialog orphan(kPageId, nullptr);
  ASSERT_TRUE(orphan.Create(true));
  EXPECT_EQ(orphan.GetParent(), nullptr);
}

// The box takes every key and closes on the release of Enter or escape, a touch on OK, or a
// stop request, which goes no further; the main window waits meanwhile and gets the focus back.
TEST_F(ShellServicesTest, SystemMessageBoxClosesOnOkAndOnStop) {
  struct Case {
    const char* name;
    std::function<void(CDesktop&)> close;
  };
  const Case cases[] = {
      {"enter", [](CDesktop& d) { d.InjectKey(VK_RETURN, false); }},
      {"escape", [](CDesktop& d) { d.InjectKey(VK_ESCAPE, false); }},
      {"stop", [](CDesktop& d) { d.RequestStop(StopSource::Signal); }},
  };
  ASSERT_TRUE(m_Main.Create(true));
  Desk().SetMainWindow(&m_Main);
  m_Main.SetFocus();
  int appStops = 0;
  Desk().SetStopHandler([&](StopSource) { ++appStops; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DebugLines debug;
    int idles = 0;
    bool mainEnabled = true;
    Color caption;
    Desk().SetIdleHook([&] {
      // A key-down alone closes nothing; the closer comes once the box is idle again.
      if (idles++ == 0) {
        mainEnabled = m_Main.IsWindowEnabled();
        Rect box = Desk().TopLevels().back()->GetWindowRect();
        caption = Desk().Frame().GetPixel((box.left + box.right) / 2, box.top + 10);
        Desk().InjectKey(VK_RETURN, true);
      } else if (idles == 2) {
        c.close(Desk());
      }
    });
    SystemMessageBox("程序已经被打开！", "警告");
    Desk().SetIdleHook(nullptr);
    EXPECT_EQ(debug.Text(), "[MessageBox] 警告: 程序已经被打开！\n");
    EXPECT_FALSE(mainEnabled);
    EXPECT_TRUE(m_Main.IsWindowEnabled());
    EXPECT_EQ(CWnd::GetFocus(), &m_Main);
    EXPECT_EQ(Desk().TopLevels().size(), 1u);
    EXPECT_EQ(caption, Rgb(0, 0, 128));
  }
  EXPECT_EQ(appStops, 0);
  Desk().RequestStop(StopSource::Signal);
  Pump();
  EXPECT_EQ(appStops, 1);
}

TEST_F(ShellServicesTest, SystemMessageBoxClosesOnATouchOnOk) {
  int idles = 0;
  Desk().SetIdleHook([&] {
    if (idles++ > 0) return;
    // The OK button is the only child of the box.
    CWnd* box = Desk().TopLevels().back();
    ASSERT_EQ(box->GetChildren().size(), 1u);
    Rect ok = box->GetChildren()[0]->GetWindowRect();
    Point centre{(ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2};
    Desk().InjectTouch(centre, TouchAction::Down);
    Desk().InjectTouch(centre, TouchAction::Up);
  });
  SystemMessageBox("系统初始化失败！", "错误");
  Desk().SetIdleHook(nullptr);
  EXPECT_TRUE(Desk().TopLevels().empty());
}

TEST(SystemMessageBox, WithoutDesktopOnlyWritesTheDebugLine) {
  DebugLines debug;
  SystemMessageBox("text", "caption");
  EXPECT_EQ(debug.Text(), "[MessageBox] caption: text\n");
}

// Posts beyond the bound are refused and counted; the queue takes posts again once it drained,
// and what was queued arrives whole and in order.
TEST_F(ShellServicesTest, PostsBeyondTheBoundAreDroppedAndCounted) {
  class CCounter : public CWnd {
   public:
    LRESULT WindowProc(uint32_t msg, WPARAM w, LPARAM l) override {
      if (msg == WM_APP) inOrder = inOrder && w == WPARAM(received++);
      return CWnd::WindowProc(msg, w, l);
    }
    size_t received = 0;
    bool inOrder = true;
  } target;
  ASSERT_TRUE(target.CreateWindow(nullptr, {0, 0, 10, 10}, 0, 0));
  std::thread other([&] {
    for (size_t i = 0; i < kMaxPostedMessages; ++i) ASSERT_TRUE(target.PostMessage(WM_APP, i));
    EXPECT_FALSE(target.PostMessage(WM_APP, 0));
    EXPECT_FALSE(PostMessage(target.GetHandle(), WM_APP, 0));
  });
  other.join();
  EXPECT_EQ(Desk().DroppedPosts(), 2u);
  Pump();
  EXPECT_EQ(target.received, kMaxPostedMessages);
  EXPECT_TRUE(target.inOrder);
  EXPECT_TRUE(target.PostMessage(WM_APP, kMaxPostedMessages));
  EXPECT_EQ(Desk().DroppedPosts(), 2u);
}

// A back-end whose window the user closed on the first look.
class CClosedBackend : public IBackend {
 public:
  void Present(const CBitmap&, const Rect&) override {}
  bool PumpInput(CDesktop&, int) override { return std::exchange(m_Open, true); }
  bool Polls() const override { return true; }

 private:
  bool m_Open = false;
};

class StopRequestTest : public ::testing::Test {
 protected:
  void TearDown() override { CDesktop::Stop(); }
  TempDeviceDir m_Device;
  CTestClock m_Clock;
};

// Signals and the closed window reach the handler in the UI thread; only the closed window
// leaves the stop request for the run command. Without a handler the loop ends with 0.
TEST_F(StopRequestTest, SignalsAndTheClosedWindowReachTheHandler) {
  struct Case {
    const char* name;
    bool closedBackend;
    int signal;  // 0: none
    StopSource expected;
    bool stopFile;
  };
  const Case cases[] = {
      {"SIGTERM", false, SIGTERM, StopSource::Signal, false},
      {"SIGINT", false, SIGINT, StopSource::Signal, false},
      {"window closed", true, 0, StopSource::WindowClosed, true},
  };
  const std::string stopFile = m_Device.Path() + "run/stop";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(stopFile);
    std::unique_ptr<IBackend> backend;
    if (c.closedBackend) backend = std::make_unique<CClosedBackend>();
    else backend = std::make_unique<CHeadlessBackend>();
    ASSERT_TRUE(CDesktop::Start(std::move(backend), &m_Clock));
    CDesktop& desk = *CDesktop::Get();
    ASSERT_TRUE(desk.CatchStopSignals());
    CWnd main;
    ASSERT_TRUE(main.CreateWindow(nullptr, {0, 0, 10, 10}, 0, 0));
    std::vector<StopSource> seen;
    std::thread::id handlerThread;
    desk.SetStopHandler([&](StopSource s) {
      seen.push_back(s);
      handlerThread = std::this_thread::get_id();
      main.PostMessage(WM_APP);  // as the application posts its exit command
    });
    if (c.signal) {
      ASSERT_EQ(raise(c.signal), 0);
    }
    ASSERT_TRUE(desk.RunUntil([&] { return !seen.empty(); }));
    EXPECT_EQ(seen, std::vector<StopSource>{c.expected});
    EXPECT_EQ(handlerThread, std::this_thread::get_id());
    EXPECT_EQ(std::filesystem::exists(stopFile), c.stopFile);
    CDesktop::Stop();
    struct sigaction now {};
    sigaction(c.signal ? c.signal : SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
  }
}

TEST_F(StopRequestTest, WithoutHandlerAStopEndsTheLoop) {
  ASSERT_TRUE(CDesktop::Start(std::make_unique<CHeadlessBackend>(), &m_Clock));
  std::thread other([] { CDesktop::Get()->RequestStop(StopSource::Signal); });
  EXPECT_EQ(CDesktop::Get()->Run(), 0);
  other.join();
}

}  // namespace
}  // namespace gui::test
