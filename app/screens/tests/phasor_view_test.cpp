// The phasor diagram on a 330 x 330 control: the worked example as pixel probes, the label
// placement rules, absent phases and a missing rotation picture.
#include "screens/live/phasor_view.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "gui/text_record.h"
#include "foundation/module_paths.h"
#include "page_fixture.h"

namespace {

constexpr gui::Color kYellow = gui::Rgb(240, 240, 0), kGreen = gui::Rgb(0, 240, 0);
constexpr gui::Color kGrid = gui::Rgb(102, 102, 102), kBack = gui::Rgb(12, 14, 16);

class PhasorViewTest : public screentest::PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    ASSERT_TRUE(host.CreateWindow(nullptr, {0, 0, 640, 480}, gui::WS_VISIBLE, 0));
    ASSERT_TRUE(view.CreateWindow(&host, {0, 0, 330, 330}, gui::WS_VISIBLE, 1070));
    view.Layout();
  }
  void TearDown() override {
    view.DestroyWindow();
    host.DestroyWindow();
    PageTest::TearDown();
  }
  void Frame(const std::array<float, 6>& angles) {
    view.PrepareFrame();
    view.DrawPhasors(angles.data());
  }
  gui::Color At(int x, int y) const { return Pixel(view, x, y); }
  gui::CWnd host;
  CPhasorView view;
};

TEST_F(PhasorViewTest, TheWorkedExample) {
  EXPECT_EQ(view.GetCircleBox(), (gui::Rect{36, 36, 294, 294}));
  Frame({0, 240, 120, 0, 240, 120});
  // U1 at 0°: the shaft to (294, 165), not including the tip; strokes back to (284, 160) and (284, 170).
  EXPECT_EQ(At(200, 165), kYellow);
  EXPECT_EQ(At(293, 165), kYellow);
  EXPECT_EQ(At(289, 163), kYellow) << "upper stroke";
  EXPECT_EQ(At(289, 167), kYellow) << "lower stroke";
  const gui::DrawnText* u1 = nullptr;
  std::vector<gui::DrawnText> texts = Texts(view);
  u1 = gui::FindDrawnText(texts, "U1");
  ASSERT_NE(u1, nullptr);
  EXPECT_EQ(u1->origin, (gui::Point{295, 150}));
  EXPECT_EQ(u1->color, kYellow);
  EXPECT_EQ(view.GetLabelRect(0), (gui::Rect{295, 150, 320, 166}));
  // Rings of radius 96, 63 and 30 about (165, 165), the outer circle of radius 129.
  for (int radius : {96, 63, 30}) EXPECT_EQ(At(165 - radius, 165 - 1), kGrid) << radius;
  EXPECT_EQ(At(36, 160), kGrid);
  EXPECT_EQ(At(37, 160), kGrid) << "the outer circle is two pixels wide";
  // The angle references.
  for (auto [text, at] : {std::pair{"0°", gui::Point{299, 160}}, {"120°", {60, 33}}, {"240°", {60, 276}}}) {
    const gui::DrawnText* t = gui::FindDrawnText(texts, text);
    ASSERT_NE(t, nullptr) << text;
    EXPECT_EQ(t->origin, at) << text;
    EXPECT_EQ(t->color, gui::Rgb(153, 153, 153));
  }
  // I1 at 0°: a filled arrowhead at (260, 165) (length 95).
  EXPECT_EQ(At(258, 165), kYellow);
  const gui::DrawnText* i1 = gui::FindDrawnText(texts, "I1");
  ASSERT_NE(i1, nullptr);
  EXPECT_EQ(i1->origin, (gui::Point{261, 150})) << "current labels only meet current labels";
}

TEST_F(PhasorViewTest, CoincidentVoltagesMoveTheirLabels) {
  Frame({0, 0, 0, 90, 90, 90});
  EXPECT_EQ(view.GetLabelRect(0).left, 295);
  EXPECT_EQ(view.GetLabelRect(0).top, 150);
  EXPECT_EQ(view.GetLabelRect(1).top, 134) << "16 pixels up";
  EXPECT_EQ(view.GetLabelRect(2).top, 166) << "below U1's label";
  // Currents at 90°: start (x - 12, y + 2) with the tip at (165, 70).
  EXPECT_EQ(view.GetLabelRect(3), (gui::Rect{153, 72, 178, 88}));
}

TEST_F(PhasorViewTest, AnAbsentPhaseDrawsNoVectorsAndNoLabels) {
  view.ShowPhaseL2(0);
  view.ShowPhaseL3(0);
  Frame({0, 240, 120, 330, 210, 90});
  std::vector<gui::DrawnText> texts = Texts(view);
  for (const char* label : {"U2", "U3", "I2", "I3"}) EXPECT_EQ(gui::FindDrawnText(texts, label), nullptr) << label;
  EXPECT_NE(gui::FindDrawnText(texts, "U1"), nullptr);
  for (int i : {1, 2, 4, 5}) EXPECT_EQ(view.GetLabelRect(i).Width(), 0) << i;
  // U2 at 240° would end at (100, 277).
  EXPECT_NE(At(130, 225), kGreen);
}

TEST_F(PhasorViewTest, SetPhaseLabelAndColourKeepTheirIndexRange) {
  EXPECT_EQ(view.SetPhaseLabel("Ua", 0), 1);
  EXPECT_EQ(view.SetPhaseLabel("X", 6), 0);
  EXPECT_EQ(view.SetPhaseLabel("X", -1), 0);
  EXPECT_EQ(view.SetPhaseColor(kGreen, 0), 1);
  EXPECT_EQ(view.SetPhaseColor(kGreen, 6), 0);
  Frame({0, 240, 120, 0, 240, 120});
  std::vector<gui::DrawnText> texts = Texts(view);
  const gui::DrawnText* ua = gui::FindDrawnText(texts, "Ua");
  ASSERT_NE(ua, nullptr);
  EXPECT_EQ(ua->color, kGreen);
  EXPECT_EQ(gui::FindDrawnText(texts, "X"), nullptr);
}

TEST_F(PhasorViewTest, RotationSignDrawnWhenItsPictureLoads) {
  Frame({0, 240, 120, 0, 240, 120});
  // The sign's picture at (273, 54), 24 x 24, on the page colour.
  bool drawn = false;
  for (int y = 54; y < 78; ++y)
    for (int x = 273; x < 297; ++x) drawn |= At(x, y) != kBack && At(x, y) != kGrid;
  EXPECT_TRUE(drawn);
}

TEST_F(PhasorViewTest, AMissingRotationPictureDrawsEverythingElse) {
  namespace fs = std::filesystem;
  // The program directory's res/ links each built folder: phasor/ without the anticlockwise sign.
  const std::string phasor = GetModuleDir() + "res/phasor";
  ASSERT_TRUE(fs::is_symlink(phasor));
  const fs::path built = fs::read_symlink(phasor);
  fs::remove(phasor);
  fs::create_directory(phasor);
  fs::create_symlink(built / "colockwise.bmp", phasor + "/colockwise.bmp");
  view.SetClockwise(0);
  Frame({0, 240, 120, 0, 240, 120});
  fs::remove_all(phasor);
  fs::create_directory_symlink(built, phasor);
  for (int y = 54; y < 78; ++y)
    for (int x = 273; x < 294; ++x) ASSERT_TRUE(At(x, y) == kBack || At(x, y) == kGrid) << x << "," << y;
  EXPECT_NE(gui::FindDrawnText(Texts(view), "U1"), nullptr);
}

}  // namespace
