#include <gtest/gtest.h>
#include "gui/desktop.h"
#include "gui/window.h"
TEST(Smoke, Starts) {
  gui::CTestClock clock;
  ASSERT_TRUE(gui::CDesktop::Start(std::make_unique<gui::CHeadlessBackend>(), &clock));
  gui::CWnd w;
  ASSERT_TRUE(w.CreateWindow(nullptr, {0,0,100,100}, gui::WS_VISIBLE, 1));
  gui::CDesktop::Get()->PumpPending();
  EXPECT_EQ(gui::CDesktop::Get()->Frame().GetPixel(5,5), gui::Rgb(255,255,255));
  w.DestroyWindow();
  gui::CDesktop::Stop();
}
