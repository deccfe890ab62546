// The panel port: commands from another process's socket, run in the UI thread.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "ce/paths.h"
#include "gui/desktop.h"
#include "gui/panel_client.h"
#include "gui/window.h"
#include "temp_device_dir.h"

namespace gui::test {
namespace {

constexpr int kTimeoutMs = 20000;

class CPanel : public IFrontPanel {
 public:
  bool GetLamp(int index) const override { return index == 0 || index == 3; }
  bool GetRelay(int index) const override { return index == 1; }
  bool GetInput(int index) const override { return m_Inputs[index]; }
  void SetInput(int index, bool on) override { m_Inputs[index] = on; }
  bool GetLink(int index) const override { return m_Links[index]; }
  void SetLink(int index, bool up) override { m_Links[index] = up; }
  bool m_Inputs[2] = {false, false};
  bool m_Links[2] = {true, true};
};

// The whole screen: records keys and touches, green after OK was pressed, blue before.
class CScreen : public CWnd {
 public:
  LRESULT WindowProc(uint32_t msg, WPARAM w, LPARAM l) override {
    std::string what;
    if (msg == WM_KEYDOWN || msg == WM_KEYUP) what = (msg == WM_KEYDOWN ? "down " : "up ") + std::to_string(w);
    if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP)
      what = (msg == WM_LBUTTONDOWN ? "touch " : "release ") + std::to_string(LowWord(l)) + "," +
             std::to_string(HighWord(l));
    if (!what.empty()) {
      std::lock_guard<std::mutex> lock(m_Mu);
      m_Log.push_back(what);
    }
    if (msg == WM_KEYUP && w == VK_RETURN) {
      m_Ok = true;
      Invalidate();
    }
    return CWnd::WindowProc(msg, w, l);
  }
  void OnPaint(CDC& dc) override { dc.FillSolidRect(GetClientRect(), m_Ok ? Rgb(0, 200, 0) : Rgb(0, 0, 200)); }
  std::vector<std::string> Log() {
    std::lock_guard<std::mutex> lock(m_Mu);
    return m_Log;
  }

 private:
  std::mutex m_Mu;
  std::vector<std::string> m_Log;
  bool m_Ok = false;
};

class PanelPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CDesktop::Start(std::make_unique<CHeadlessBackend>(), &m_Clock));
    ASSERT_TRUE(m_Screen.CreateWindow(nullptr, {0, 0, kScreenWidth, kScreenHeight}, WS_VISIBLE, 0));
    m_Screen.SetFocus();
  }
  void TearDown() override { CDesktop::Stop(); }
  std::string PortPath() const { return m_Device.Path() + "run/panel"; }

  // Runs `client` on a connection in another thread while this (the UI) thread serves.
  void WithClient(const std::function<void(CPanelClient&)>& client) {
    std::atomic<bool> done{false};
    std::thread other([&] {
      CPanelClient c;
      EXPECT_TRUE(c.Connect(PortPath()));
      client(c);
      done = true;
      m_Screen.PostMessage(WM_APP);  // wakes the loop
    });
    CDesktop::Get()->RunUntil([&] { return done.load(); });
    other.join();
  }

  TempDeviceDir m_Device;
  CTestClock m_Clock;
  CPanel m_Panel;
  CScreen m_Screen;
};

// One connection: each line gets its answer, a bad line an error, and the connection goes on.
TEST_F(PanelPortTest, CommandsAnswerAndAct) {
  ASSERT_TRUE(CDesktop::Get()->OpenPanelPort(&m_Panel));
  struct Case {
    const char* line;
    const char* answer;  // exact, or "error" for any error
  };
  const Case cases[] = {
      {"key press 13", "ok"},      {"key down 40", "ok"},
      {"key up 40", "ok"},         {"key press 65", "error"},
      {"key hold 13", "error"},    {"key press", "error"},
      {"key press 13x", "error"},  {"touch 10 20", "ok"},
      {"touch 640 0", "error"},    {"touch 1 -1", "error"},
      {"touch a b", "error"},      {"input 1 on", "ok"},
      {"input 2 on", "error"},     {"input 0 maybe", "error"},
      {"lamps", "ok 100100"},      {"relays", "ok 01"},
      {"lamps now", "error"},      {"", "error"},
      {"reboot", "error"},         {"snapshot shot.png", "error"},
      {"  key  press 27\r", "ok"}, {"idle", "ok"},
      {"window w.png", "error"},   {"window /w.png", "error no desktop window"},
  };
  WithClient([&](CPanelClient& c) {
    for (const Case& k : cases) {
      std::string answer = c.Command(k.line, kTimeoutMs);
      if (std::string(k.answer) == "error") EXPECT_EQ(answer.rfind("error ", 0), 0u) << k.line << " -> " << answer;
      else EXPECT_EQ(answer, k.answer) << k.line;
    }
  });
  EXPECT_EQ(m_Screen.Log(), (std::vector<std::string>{"down 13", "up 13", "down 40", "up 40", "touch 10,20",
                                                      "release 10,20", "down 27", "up 27"}));
  EXPECT_TRUE(m_Panel.m_Inputs[1]);
  EXPECT_FALSE(m_Panel.m_Inputs[0]);
}

// Idle and snapshot answer once what came before them was handled and painted.
TEST_F(PanelPortTest, SnapshotAndIdleFollowWhatCameBefore) {
  ASSERT_TRUE(CDesktop::Get()->OpenPanelPort(&m_Panel));
  const std::string png = m_Device.Path() + "shot one.png";
  std::vector<std::string> seenAtIdle;
  WithClient([&](CPanelClient& c) {
    EXPECT_EQ(c.Command("key press 13", kTimeoutMs), "ok");
    EXPECT_EQ(c.Command("idle", kTimeoutMs), "ok");
    seenAtIdle = m_Screen.Log();
    EXPECT_EQ(c.Command("snapshot " + png, kTimeoutMs), "ok");
    EXPECT_EQ(c.Command("snapshot /nonexistent-folder/x.png", kTimeoutMs),
              "error cannot write /nonexistent-folder/x.png");
  });
  EXPECT_EQ(seenAtIdle, (std::vector<std::string>{"down 13", "up 13"}));
  CBitmap shot = CBitmap::LoadPng(png);
  ASSERT_FALSE(shot.IsNull());
  EXPECT_EQ(shot.GetSize().cx, kScreenWidth);
  EXPECT_EQ(shot.GetSize().cy, kScreenHeight);
  EXPECT_EQ(shot.GetPixel(320, 240), Rgb(0, 200, 0));
  const CBitmap& frame = CDesktop::Get()->Frame();
  int differing = 0;
  for (int y = 0; y < kScreenHeight; y += 7)
    for (int x = 0; x < kScreenWidth; x += 7) differing += shot.GetPixel(x, y) != frame.GetPixel(x, y);
  EXPECT_EQ(differing, 0);
}

// An overlong line is refused as a whole; two connections are served side by side.
TEST_F(PanelPortTest, OverlongLinesAndSeveralConnections) {
  ASSERT_TRUE(CDesktop::Get()->OpenPanelPort(&m_Panel));
  WithClient([&](CPanelClient& c) {
    CPanelClient second;
    ASSERT_TRUE(second.Connect(PortPath()));
    EXPECT_EQ(c.Command(std::string(10000, 'x'), kTimeoutMs), "error line too long");
    EXPECT_EQ(second.Command("relays", kTimeoutMs), "ok 01");
    EXPECT_EQ(c.Command("lamps", kTimeoutMs), "ok 100100");
  });
}

TEST_F(PanelPortTest, WithoutFrontPanelInputsLampsAndRelaysAreErrors) {
  ASSERT_TRUE(CDesktop::Get()->OpenPanelPort(nullptr));
  WithClient([&](CPanelClient& c) {
    for (const char* line : {"lamps", "relays", "input 0 on"})
      EXPECT_EQ(c.Command(line, kTimeoutMs), "error no front panel");
    EXPECT_EQ(c.Command("key press 8", kTimeoutMs), "ok");
  });
}

// A socket left by an earlier run is replaced; any other file at the path is left alone.
TEST_F(PanelPortTest, StaleSocketIsReplacedOtherFilesAreKept) {
  std::filesystem::create_directories(m_Device.Path() + "run");
  {
    std::ofstream(PortPath()) << "mine";
    EXPECT_FALSE(CDesktop::Get()->OpenPanelPort(&m_Panel));
    std::ifstream in(PortPath());
    std::string text;
    in >> text;
    EXPECT_EQ(text, "mine");
    std::filesystem::remove(PortPath());
  }
  int stale = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, PortPath().c_str());
  ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  close(stale);
  ASSERT_TRUE(CDesktop::Get()->OpenPanelPort(&m_Panel));
  WithClient([&](CPanelClient& c) { EXPECT_EQ(c.Command("relays", kTimeoutMs), "ok 01"); });
}

// Stopping the desktop closes the port under a connected client and removes the socket.
TEST_F(PanelPortTest, StopClosesThePort) {
  ASSERT_TRUE(CDesktop::Get()->OpenPanelPort(&m_Panel));
  CPanelClient c;
  ASSERT_TRUE(c.Connect(PortPath()));
  CDesktop::Stop();
  EXPECT_EQ(c.Command("lamps", kTimeoutMs), "");
  EXPECT_FALSE(std::filesystem::exists(PortPath()));
  ASSERT_TRUE(CDesktop::Start(std::make_unique<CHeadlessBackend>(), &m_Clock));
}

}  // namespace
}  // namespace gui::test
