// Splash window: shown once from its picture, centred over its owner, texts replacing each other.
#include <gtest/gtest.h>

#include <filesystem>

#include "display_test_support.h"
#include "gui/dc.h"
#include "gui_fixture.h"
#include "ui/splash_window.h"

namespace {

using namespace gui;

class SplashTest : public test::GuiTest {
 protected:
  void SetUp() override {
    test::GuiTest::SetUp();
    ASSERT_TRUE(m_Main.CreateWindow(nullptr, {0, 0, 640, 480}, WS_VISIBLE, 0));
  }
  void TearDown() override {
    CSplashWindow::HideSplash();
    test::GuiTest::TearDown();
  }
  static void WritePicture() {
    // 300 x 200, blue, with a white stripe at the top to tell where it lies.
    displaytest::WriteBmp(displaytest::ResDir() + "screenSplash.bmp", 300, 200,
                          [](int, int y) { return y < 4 ? Rgb(255, 255, 255) : Rgb(0, 0, 160); });
  }
  CWnd m_Main;
};

TEST_F(SplashTest, WithoutThePictureThereIsNoSplashAndNothingFails) {
  std::filesystem::remove(displaytest::ResDir() + "screenSplash.bmp");
  CSplashWindow::ShowSplash(&m_Main);
  EXPECT_EQ(g_pSplashWnd, nullptr);
  CSplashWindow::ShowText("正在初始化参数...");
  CSplashWindow::HideSplash();
  EXPECT_EQ(g_pSplashWnd, nullptr);
}

TEST_F(SplashTest, HasThePictureSizeCentredOverTheOwnerAndIsShownOnce) {
  WritePicture();
  CSplashWindow::ShowSplash(&m_Main);
  ASSERT_NE(g_pSplashWnd, nullptr);
  CSplashWindow* first = g_pSplashWnd;
  EXPECT_EQ(first->GetWindowRect(), (Rect{170, 140, 470, 340}));
  EXPECT_EQ(Desk().Frame().GetPixel(170, 140), Rgb(255, 255, 255));
  EXPECT_EQ(Desk().Frame().GetPixel(300, 300), Rgb(0, 0, 160));
  CSplashWindow::ShowSplash(&m_Main);
  EXPECT_EQ(g_pSplashWnd, first);
  CSplashWindow::HideSplash();
  EXPECT_EQ(g_pSplashWnd, nullptr);
  EXPECT_EQ(Desk().FindTopLevel("CSplashWindow"), nullptr);
}

TEST_F(SplashTest, EachProgressTextReplacesThePreviousOne) {
  WritePicture();
  CSplashWindow::ShowSplash(&m_Main);
  ASSERT_NE(g_pSplashWnd, nullptr);
  const Rect textArea{170, 140 + 120, 470, 140 + 140};
  CSplashWindow::ShowText("正在初始化参数...");
  displaytest::ExpectMatchesGolden(Desk().Frame(), textArea, "splash_text_first");
  CSplashWindow::ShowText("初始化参数成功");
  EXPECT_EQ(g_pSplashWnd->GetText(), "初始化参数成功");
  displaytest::ExpectMatchesGolden(Desk().Frame(), textArea, "splash_text_second");
  // A repaint shows the same.
  g_pSplashWnd->Invalidate();
  Pump();
  displaytest::ExpectMatchesGolden(Desk().Frame(), {170, 140, 470, 340}, "splash_repaint");
}

TEST_F(SplashTest, TheProgramsPictureShowsTheProgressTexts) {
  std::filesystem::create_directories(displaytest::ResDir());
  std::filesystem::copy_file(std::string(KX_BUILD_RES_DIR) + "/screenSplash.bmp",
                             displaytest::ResDir() + "screenSplash.bmp",
                             std::filesystem::copy_options::overwrite_existing);
  CSplashWindow::ShowSplash(&m_Main);
  ASSERT_NE(g_pSplashWnd, nullptr);
  CSplashWindow::ShowText("正在初始化参数...");
  displaytest::ExpectMatchesGolden(Desk().Frame(), {0, 0, 640, 480}, "splash_window");
}

}  // namespace
