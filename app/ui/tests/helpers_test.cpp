// Drawing, task-bar and version helpers.
#include <gtest/gtest.h>

#include <fstream>

#include "ce/debug.h"
#include "ui/draw_helpers.h"
#include "gui/dialog.h"
#include "gui_fixture.h"
#include "ui/product_version.h"
#include "ui/task_bar.h"
#include "temp_folder.h"

namespace {

using namespace gui;

TEST(FillGradient, RunsFromTopLeftToBottomRight) {
  CBitmap bmp;
  ASSERT_TRUE(bmp.Create(16, 16));
  CDC dc(bmp);
  EXPECT_EQ(FillGradient(dc, {0, 0, 16, 16}, Rgb(0, 0, 0), Rgb(150, 0, 255), 0), 1);
  EXPECT_EQ(bmp.GetPixel(0, 8), Rgb(0, 0, 0));
  EXPECT_EQ(bmp.GetPixel(15, 8), Rgb(150, 0, 255));
  EXPECT_EQ(bmp.GetPixel(5, 0), bmp.GetPixel(5, 15));  // horizontal: columns are uniform
  EXPECT_EQ(FillGradient(dc, {0, 0, 16, 16}, Rgb(255, 255, 255), Rgb(0, 0, 0), 1), 1);
  EXPECT_EQ(bmp.GetPixel(8, 0), Rgb(255, 255, 255));
  EXPECT_EQ(bmp.GetPixel(8, 15), Rgb(0, 0, 0));
  EXPECT_EQ(bmp.GetPixel(0, 5), bmp.GetPixel(15, 5));
  EXPECT_EQ(FillGradient(dc, {0, 0, 16, 16}, Rgb(1, 1, 1), Rgb(2, 2, 2), 2), 0);
}

class HelpersTest : public test::GuiTest {};

TEST_F(HelpersTest, ControlBackgroundBrushIsTheBackgroundUnderTheControl) {
  RegisterDialogTemplate({600, "bk", 0, {0, 0, 80, 80}, 16, 400, {{7, kClassStatic, "", 0, {8, 8, 16, 16}}}});
  CDialog dlg(600, nullptr);
  ASSERT_TRUE(dlg.Create(true));
  Rect r = dlg.GetDlgItem(7)->GetRectInParent();
  CBitmap background;
  ASSERT_TRUE(background.Create(200, 200));
  background.SetPixel(r.left, r.top, Rgb(9, 8, 7));
  background.SetPixel(r.right - 1, r.bottom - 1, Rgb(1, 2, 3));
  std::unique_ptr<CBrush> brush = CreateCtrlBkBrushFromBitmap(dlg, 7, background);
  ASSERT_TRUE(brush);
  ASSERT_EQ(brush->style, BrushStyle::Pattern);
  EXPECT_EQ(brush->pattern.GetSize(), (Size{r.Width(), r.Height()}));
  EXPECT_EQ(brush->pattern.GetPixel(0, 0), Rgb(9, 8, 7));
  EXPECT_EQ(brush->pattern.GetPixel(r.Width() - 1, r.Height() - 1), Rgb(1, 2, 3));
  EXPECT_FALSE(CreateCtrlBkBrushFromBitmap(dlg, 99, background));
}

class CNamedWindow : public CWnd {
 public:
  const char* GetClassName() const override { return "HHTaskBar"; }
};

TEST_F(HelpersTest, TaskBarIsHiddenAndShownWhenThereIsOne) {
  CTaskBarHelper::HideTaskBar();  // no bar: nothing happens
  EXPECT_EQ(Desk().GetWorkArea(), (Rect{0, 0, 640, 480}));
  CNamedWindow bar;
  ASSERT_TRUE(bar.CreateWindow(nullptr, {0, 454, 640, 480}, WS_VISIBLE, 0));
  Desk().SetWorkArea({0, 0, 640, 454});
  CTaskBarHelper::HideTaskBar();
  EXPECT_FALSE(bar.IsShown());
  EXPECT_EQ(Desk().GetWorkArea(), (Rect{0, 0, 640, 480}));
  CTaskBarHelper::ShowTaskBar();
  EXPECT_TRUE(bar.IsShown());
}

TEST(ProductVersion, ReadsTheStampOfAProgram) {
  std::vector<std::string> lines;
  ce::DebugSink old = ce::SetDebugSink([&](std::string_view s) { lines.emplace_back(s); });
  std::string version;
  // This test program links the UI library, so it carries the build's stamp.
  GetProductVersion(&version, "/proc/self/exe");
  EXPECT_EQ(version, BuildProductVersion());
  EXPECT_EQ(version, KX_EXPECTED_VERSION);
  EXPECT_TRUE(lines.empty());
  // A file without a stamp: empty, no line.
  const TempFolder folder("kx-version-");
  const std::string plain = folder / "plain.txt";
  std::ofstream(plain) << "no version here";
  GetProductVersion(&version, plain);
  EXPECT_EQ(version, "");
  EXPECT_TRUE(lines.empty());
  GetProductVersion(&version, "/bin/sh");
  EXPECT_EQ(version, "");
  // A file that cannot be read.
  GetProductVersion(&version, folder / "missing-program");
  EXPECT_EQ(version, "Vx.x.x");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("Info:GetFileVersionInfo Fail!"), std::string::npos) << lines[0];
  ce::SetDebugSink(old);
}

}  // namespace
