// The desktop back-end under a virtual X server (Xvfb): it shows the frame beside the front panel
// and feeds PC keys and panel clicks into the desktop.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "gui/desktop.h"
#include "gui/panel_client.h"
#include "gui/window.h"
#include "temp_device_dir.h"
#include "test_process.h"
#include "test_dialog.h"

namespace gui {
namespace {

// Starts Xvfb on a free display; the server writes the display number to its standard output
// once it is ready (-displayfd), so no waiting on time. Its output lives in a temporary folder.
class CXvfb {
 public:
  CXvfb() { m_Folder = MakeTempFolder("kx-xvfb-"); }
  ~CXvfb() {
    m_Xvfb.Stop();
    std::error_code ignored;
    if (!m_Folder.empty()) std::filesystem::remove_all(m_Folder, ignored);
  }
  bool Start() {
    std::string number;
    if (m_Folder.empty() ||
        !m_Xvfb.Start({"Xvfb", "-displayfd", "1", "-screen", "0", "1024x600x24", "-nolisten", "tcp"},
                      m_Folder + "display", m_Folder + "xvfb.log") ||
        !m_Xvfb.WaitForLine("", 10000, &number) || number.empty())
      return false;
    m_Display = ":" + number;
    return true;
  }
  std::string Log() const {
    std::ifstream in(m_Folder + "xvfb.log", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  const std::string& Display() const { return m_Display; }

 private:
  std::string m_Folder;
  TestProcess m_Xvfb;
  std::string m_Display;
};

class CFakePanel : public IFrontPanel {
 public:
  bool GetLamp(int index) const override { return index == 0; }
  bool GetRelay(int) const override { return false; }
  bool GetInput(int index) const override { return m_Inputs[index]; }
  void SetInput(int index, bool on) override { m_Inputs[index] = on; }
  bool GetLink(int index) const override { return m_Links[index]; }
  void SetLink(int index, bool up) override { m_Links[index] = up; }
  bool m_Inputs[2] = {false, false};
  bool m_Links[2] = {true, true};
};

class CRedWindow : public CWnd {
 public:
  void OnPaint(CDC& dc) override { dc.FillSolidRect(GetClientRect(), Rgb(255, 0, 0)); }
  void OnKeyDown(uint32_t key, uint32_t) override { lastKey = key; }
  uint32_t lastKey = 0;
};

TEST(DesktopBackend, ShowsTheFrameAndTakesKeysAndPanelClicks) {
  CXvfb xvfb;
  ASSERT_TRUE(xvfb.Start()) << "Xvfb did not start:\n" << xvfb.Log();
  setenv("DISPLAY", xvfb.Display().c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  CFakePanel panel;
  std::unique_ptr<IBackend> backend = CreateDesktopBackend(&panel);
  ASSERT_TRUE(backend);
  ASSERT_TRUE(CDesktop::Start(std::move(backend)));
  CDesktop& desk = *CDesktop::Get();
  {
    CRedWindow w;
    ASSERT_TRUE(w.CreateWindow(nullptr, {0, 0, 100, 100}, WS_VISIBLE, 0));
    w.SetFocus();
    desk.PumpPending();

    SDL_Window* window = SDL_GetWindowFromID(1);
    ASSERT_NE(window, nullptr);
    SDL_Renderer* renderer = SDL_GetRenderer(window);
    ASSERT_NE(renderer, nullptr);
    uint32_t pixel = 0;
    SDL_Rect at{10, 10, 1, 1};
    ASSERT_EQ(SDL_RenderReadPixels(renderer, &at, SDL_PIXELFORMAT_ARGB8888, &pixel, 4), 0) << SDL_GetError();
    EXPECT_EQ(pixel & 0xFFFFFF, 0xFF0000u);
    at = {200, 200, 1, 1};
    ASSERT_EQ(SDL_RenderReadPixels(renderer, &at, SDL_PIXELFORMAT_ARGB8888, &pixel, 4), 0);
    EXPECT_EQ(pixel & 0xFFFFFF, 0x000000u);  // desktop background
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    EXPECT_GT(width, 640);
    EXPECT_EQ(height, 480);

    // The test dialog shows in the window exactly as it is in the frame.
    RegisterDialogTemplate(test::kTemplate);
    test::CTestDialog dlg;
    ASSERT_TRUE(dlg.Create(true));
    desk.PumpPending();
    std::vector<uint32_t> shown(size_t(kScreenWidth) * kScreenHeight);
    SDL_Rect screen{0, 0, kScreenWidth, kScreenHeight};
    ASSERT_EQ(SDL_RenderReadPixels(renderer, &screen, SDL_PIXELFORMAT_ARGB8888, shown.data(), kScreenWidth * 4), 0);
    int differing = 0;
    for (int y = 0; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x)
        differing += (shown[size_t(y) * kScreenWidth + x] & 0xFFFFFF) != desk.Frame().GetPixel(x, y).Pixel();
    EXPECT_EQ(differing, 0);
    dlg.DestroyWindow();
    w.SetFocus();

    // A PC key arrives as its front-panel key; a click on the panel switches an input.
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_RETURN;
    SDL_PushEvent(&e);
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.button = SDL_BUTTON_LEFT;
    click.button.x = 640 + 130;
    click.button.y = 70;
    SDL_PushEvent(&click);
    click.button.y = 112 + 26 + 10;  // the second link switch
    SDL_PushEvent(&click);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    desk.RunUntil([&] {
      return (w.lastKey == 13 && panel.m_Inputs[0] && !panel.m_Links[1]) || std::chrono::steady_clock::now() > deadline;
    });
    EXPECT_EQ(w.lastKey, 13u);
    EXPECT_TRUE(panel.m_Inputs[0]);
    EXPECT_TRUE(panel.m_Links[0]);
    EXPECT_FALSE(panel.m_Links[1]);
  }
  CDesktop::Stop();
}

// The panel port serves the desktop window as it serves the headless screen and gives a picture
// of the whole window; closing the window is a stop request that also leaves the run command its
// stop file.
TEST(DesktopBackend, PanelPortServesAndClosingTheWindowRequestsTheStop) {
  TempDeviceDir device;
  CXvfb xvfb;
  ASSERT_TRUE(xvfb.Start()) << "Xvfb did not start:\n" << xvfb.Log();
  setenv("DISPLAY", xvfb.Display().c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  CFakePanel panel;
  std::unique_ptr<IBackend> backend = CreateDesktopBackend(&panel);
  ASSERT_TRUE(backend);
  ASSERT_TRUE(CDesktop::Start(std::move(backend)));
  CDesktop& desk = *CDesktop::Get();
  {
    CRedWindow w;
    ASSERT_TRUE(w.CreateWindow(nullptr, {0, 0, 100, 100}, WS_VISIBLE, 0));
    w.SetFocus();
    ASSERT_TRUE(desk.OpenPanelPort(&panel));
    std::atomic<bool> answered{false};
    std::string answer, windowAnswer;
    const std::string picturePath = device.Path() + "window.png";
    std::thread client([&] {
      CPanelClient c;
      if (c.Connect(device.Path() + "run/panel")) {
        answer = c.Command("key press 13", 20000);
        windowAnswer = c.Command("window " + picturePath, 20000);
      }
      answered = true;
      w.PostMessage(WM_APP);
    });
    desk.RunUntil([&] { return answered.load(); });
    client.join();
    EXPECT_EQ(answer, "ok");
    desk.PumpPending();
    EXPECT_EQ(w.lastKey, 13u);

    // The picture is the window as it shows: the screen and the front panel beside it.
    ASSERT_EQ(windowAnswer, "ok");
    CBitmap picture = CBitmap::LoadPng(picturePath);
    ASSERT_FALSE(picture.IsNull());
    SDL_Renderer* renderer = SDL_GetRenderer(SDL_GetWindowFromID(1));
    ASSERT_NE(renderer, nullptr);
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer, &width, &height);
    EXPECT_EQ(picture.GetSize(), (Size{width, height}));
    std::vector<uint32_t> shown(size_t(width) * size_t(height));
    ASSERT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, shown.data(), width * 4), 0);
    int differing = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        differing += (shown[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFF) != picture.GetPixel(x, y).Pixel();
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(picture.GetPixel(50, 50), Rgb(255, 0, 0)) << "the red window on the screen";

    std::vector<StopSource> seen;
    desk.SetStopHandler([&](StopSource source) {
      seen.push_back(source);
      w.PostMessage(WM_APP);
    });
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    desk.RunUntil([&] { return !seen.empty(); });
    EXPECT_EQ(seen, std::vector<StopSource>{StopSource::WindowClosed});
    EXPECT_TRUE(std::filesystem::exists(device.Path() + "run/stop"));
  }
  CDesktop::Stop();
}

}  // namespace
}  // namespace gui
