// The general plot: layout, grid, curves with their column reduction, bars, zoom, fitting to the
// grid, stored texts and the degenerate sizes and axes.
#include "screens/live/show_wave.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "gui/dialog.h"
#include "gui/text_record.h"
#include "gui_fixture.h"

namespace {

using namespace gui;

constexpr int kPlotTemplate = 7301;
constexpr int kPlotId = 1337;
constexpr Color kBack = Rgb(12, 14, 16);
constexpr Color kGrid = Rgb(53, 62, 64);
constexpr Color kRed = Rgb(240, 0, 0);

class ShowWaveTest : public test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    RegisterDialogTemplate(
        {kPlotTemplate, "", 0, {0, 0, 320, 240}, 16, 400, {{kPlotId, kClassStatic, "", 0, {0, 0, 10, 10}}}});
    m_Dialog = std::make_unique<CDialog>(kPlotTemplate, nullptr);
    ASSERT_TRUE(m_Dialog->Create(true));
    ASSERT_TRUE(m_Dialog->SubclassDlgItem(kPlotId, m_Plot));
  }
  void TearDown() override {
    m_Dialog->DestroyWindow();
    GuiTest::TearDown();
  }
  // A pixel of the curve layer (plot coordinates).
  Color At(int x, int y) const { return m_Plot.GetCurveLayer().GetPixel(x, y); }
  // Rows of column x of the curve layer in `c`.
  std::vector<int> RowsIn(int x, Color c) const {
    std::vector<int> rows;
    for (int y = 0; y < m_Plot.GetPlotRect().Height(); ++y)
      if (At(x, y) == c) rows.push_back(y);
    return rows;
  }

  std::unique_ptr<CDialog> m_Dialog;
  CShowWave m_Plot;
};

TEST_F(ShowWaveTest, LayoutLeavesRoomForLabelsTitleAndCaption) {
  m_Plot.Reposition(0, 10, 520, 130);
  EXPECT_EQ(m_Plot.GetRectInParent(), (Rect{0, 10, 520, 140}));
  EXPECT_EQ(m_Plot.GetPlotRect(), (Rect{40, 20, 510, 120}));
  EXPECT_EQ(m_Plot.GetCurveLayer().GetSize(), (Size{470, 100}));
  // A title set after the layout does not move the plot area until the next layout.
  m_Plot.SetCaption("caption");
  EXPECT_EQ(m_Plot.GetPlotRect().bottom, 120);
  m_Plot.Reposition(0, 10, 520, 130);
  EXPECT_EQ(m_Plot.GetPlotRect(), (Rect{40, 20, 510, 100}));
}

// The texts of the window layer, top to bottom and left to right.
std::vector<std::string> LayerTexts(const CShowWave& plot) {
  std::vector<std::string> texts;
  for (const DrawnText& t : DrawnTexts(plot.GetWindowLayer()))
    if (!t.text.empty()) texts.push_back(t.text);
  return texts;
}

TEST_F(ShowWaveTest, LabelsShowMagnitudesAndStepsAsATable) {
  SetTextRecording(true);
  m_Plot.Reposition(0, 0, 520, 130);
  // Initial axes: 17 x labels, the first one "1"; y magnitudes without sign.
  std::vector<std::string> initial = {"240.0", "120.0", "0.0", "120.0", "240.0", "1"};
  for (int v = 64; v <= 1024; v += 64) initial.push_back(std::to_string(v));
  EXPECT_EQ(LayerTexts(m_Plot), initial);
  struct Case {
    float yMin, yMax, yLabel;
    const char* unit;
    std::vector<std::string> texts;
  } cases[] = {
      {0, 25000, 12500, "V", {"25.0kV", "12.5kV", "0.0V"}},
      {-0.05f, 0.05f, 0.05f, "", {"0.0", "0.0", "0.0"}},
      {0, 0.1f, 0.05f, "A", {"0.1A", "0.0A", "0.0A"}},
      {0, 100, 50, "12345678", {"100.01234567", "50.01234567", "0.01234567"}},
  };
  for (const Case& c : cases) {
    m_Plot.SetAxes(0, 100, 10, 100, c.yMin, c.yMax, c.yLabel, c.yLabel, 0, 1, nullptr, c.unit);
    EXPECT_EQ(LayerTexts(m_Plot), c.texts) << c.yMax;
  }
  // The first x label sits a fifth of the spacing right of the origin.
  m_Plot.SetAxes(0, 100, 10, 50, 0, 1, 1, 1, 1, 0);
  std::vector<DrawnText> drawn = DrawnTexts(m_Plot.GetWindowLayer());
  drawn.erase(std::remove_if(drawn.begin(), drawn.end(), [](const DrawnText& t) { return t.text.empty(); }),
              drawn.end());
  ASSERT_GE(drawn.size(), 3u);
  EXPECT_EQ(drawn[0].text, "1");
  EXPECT_EQ(drawn[0].rect, (Rect{40 + 47 - 10, 120, 40 + 47 + 10, 130}));
  EXPECT_EQ(drawn[1].text, "50");
  EXPECT_EQ(drawn[1].rect, (Rect{40 + 235 - 10, 120, 40 + 235 + 10, 130}));
  SetTextRecording(false);
}

TEST_F(ShowWaveTest, GridHasADashedFrameAndALineEveryGridStep) {
  m_Plot.Reposition(0, 0, 520, 130);
  // Initial axes: -240..240 in steps of 40 over 100 pixels: 12 bands, 11 inner lines.
  const double d = 100.0 / 12.0;
  EXPECT_EQ(At(0, 0), kGrid);
  EXPECT_EQ(At(469, 50), kGrid);
  EXPECT_EQ(At(5, 99), kGrid);
  for (int k = 1; k < 12; ++k) {
    int y = static_cast<int>(k * d + 0.5);
    EXPECT_EQ(At(1, y), kGrid) << k;
    EXPECT_EQ(At(1, y + 1 == 100 ? y - 1 : y + 1) == kGrid, false) << k;
  }
  // Inside a band nothing but the background; the dashes' gaps in RGB(1, 0, 0).
  EXPECT_EQ(At(200, 4), kBack);
  EXPECT_EQ(At(20, 0), Rgb(1, 0, 0));
}

TEST_F(ShowWaveTest, CurvePointsFollowTheAxes) {
  m_Plot.Reposition(0, 0, 520, 130);
  m_Plot.SetAxes(0, 100, 10, 20, 0, 99, 9, 33, 0, 0);
  // W = 469, H = 99: the samples 99, 0 land on rows 0 and 99 at columns 0 and 469.
  const float samples[] = {99.0f, 0.0f};
  m_Plot.DrawCurve(samples, 2, kRed);
  EXPECT_EQ(At(0, 0), kRed);
  EXPECT_EQ(At(234, 49), kRed);
  EXPECT_EQ(At(468, 99), kRed);
  // Drawn in a part of the x range: from x 50 to 100 starts at column 234.
  m_Plot.ClearCurves();
  EXPECT_EQ(At(0, 0), kGrid);
  m_Plot.DrawCurveInRange(samples, 2, 50, 100, kRed);
  EXPECT_TRUE(RowsIn(100, kRed).empty());
  EXPECT_EQ(At(234, 0), kRed);
}

TEST_F(ShowWaveTest, EachPixelColumnKeepsItsExtremes) {
  m_Plot.Reposition(0, 0, 520, 130);
  m_Plot.SetAxes(0, 100, 10, 20, 0, 99, 9, 33, 0, 0);
  // 4700 samples over 470 columns: ten per column, a spike up and down in column 100.
  std::vector<float> samples(4700, 50.0f);
  samples[1003] = 90.0f;
  samples[1006] = 10.0f;
  m_Plot.DrawCurve(samples.data(), int(samples.size()), kRed);
  std::vector<int> rows = RowsIn(100, kRed);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front(), static_cast<int>((99.0f - 90.0f) * (99.0f / 99.0f) + 0.5f));
  EXPECT_EQ(rows.back(), static_cast<int>((99.0f - 10.0f) + 0.5f));
  EXPECT_EQ(RowsIn(300, kRed), (std::vector<int>{49}));
}

TEST_F(ShowWaveTest, ValuesOutsideTheRangeRunOffTheEdgeAndNaNIsHarmless) {
  m_Plot.Reposition(0, 0, 520, 130);
  m_Plot.SetAxes(0, 100, 10, 20, 0, 99, 9, 33, 0, 0);
  const float high[] = {500.0f, 500.0f, 0.0f};
  m_Plot.DrawCurve(high, 3, kRed);
  EXPECT_TRUE(RowsIn(10, kRed).empty());
  EXPECT_FALSE(RowsIn(460, kRed).empty());
  const float odd[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 3e38f};
  m_Plot.DrawCurve(odd, 3, kRed);
}

TEST_F(ShowWaveTest, SetAxesRemovesTheCurves) {
  m_Plot.Reposition(0, 0, 520, 130);
  const float samples[] = {0.0f, 0.0f};
  m_Plot.DrawCurve(samples, 2, kRed);
  EXPECT_FALSE(RowsIn(100, kRed).empty());
  m_Plot.SetAxes(0, 1024, 32, 64, -240, 240, 40, 120, 1, 1);
  EXPECT_TRUE(RowsIn(100, kRed).empty());
}

TEST_F(ShowWaveTest, BarsAreThreePixelsWideAndNeverBelowTheBottom) {
  m_Plot.Reposition(0, 0, 520, 130);
  m_Plot.SetAxes(0, 100, 10, 20, 0, 100, 10, 50, 0, 0);
  // W = 470: bars at columns 0, 235 and 470 (cut by the edge), from the bottom row up to the
  // value's row (not included), the 3-pixel pen reaching one row further; a value below the
  // range draws nothing.
  const float samples[] = {50.0f, 100.0f, -1000.0f};
  m_Plot.DrawBars(samples, 3, kRed);
  std::vector<int> middle = RowsIn(235, kRed);
  ASSERT_EQ(middle.size(), 100u);
  EXPECT_EQ(middle.front(), 0);
  EXPECT_EQ(middle.back(), 99);
  EXPECT_EQ(At(234, 50), kRed);
  EXPECT_EQ(At(236, 50), kRed);
  EXPECT_NE(At(237, 50), kRed);
  EXPECT_NE(At(233, 50), kRed);
  std::vector<int> first = RowsIn(1, kRed);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first.front(), static_cast<int>(50.0f * 99.0f / 100.0f + 0.5f));
  EXPECT_EQ(first.back(), 99);
  EXPECT_TRUE(RowsIn(469, kRed).empty());
}

struct ZoomCase {
  float factor;
  int result;
  float yMin, yMax, yGrid, yLabel;
};

TEST_F(ShowWaveTest, ZoomDividesTheRangeSavedBeforeTheFirstZoom) {
  m_Plot.Reposition(0, 0, 520, 130);
  const ZoomCase cases[] = {
      {2.0f, 1, -120, 120, 20, 60}, {4.0f, 1, -60, 60, 10, 30},    {0.0f, 0, -60, 60, 10, 30},
      {-1.0f, 0, -60, 60, 10, 30},  {1.0f, 1, -240, 240, 40, 120},
  };
  for (const ZoomCase& c : cases) {
    EXPECT_EQ(m_Plot.SetZoom(c.factor), c.result) << c.factor;
    EXPECT_EQ(m_Plot.GetYMin(), c.yMin) << c.factor;
    EXPECT_EQ(m_Plot.GetYMax(), c.yMax) << c.factor;
    EXPECT_EQ(m_Plot.GetYGridStep(), c.yGrid) << c.factor;
    EXPECT_EQ(m_Plot.GetYLabelStep(), c.yLabel) << c.factor;
  }
  // With zoom 2 the first half of the samples fills the plot.
  m_Plot.SetAxes(0, 100, 10, 20, 0, 100, 10, 50, 0, 0);
  m_Plot.SetZoom(2.0f);
  const float samples[] = {0.0f, 0.0f, 50.0f};
  m_Plot.DrawCurve(samples, 3, kRed);
  EXPECT_EQ(RowsIn(300, kRed), (std::vector<int>{99}));
}

TEST_F(ShowWaveTest, FitToGridGrowsThePlotToWholeSteps) {
  m_Plot.Reposition(20, 30, 475, 170);
  m_Plot.SetAxes(0, 60, 1, 10, 0, 45, 1, 9, 1, 1);
  m_Plot.FitToGrid();
  EXPECT_EQ(m_Plot.GetRectInParent(), (Rect{20, 30, 550, 240}));
  // A grid step larger than the range keeps the size; a step of 0 becomes 1.
  m_Plot.SetAxes(0, 10, 20, 10, 0, 10, 0, 5, 1, 1);
  m_Plot.FitToGrid();
  EXPECT_EQ(m_Plot.GetYGridStep(), 1.0f);
  EXPECT_EQ(m_Plot.GetRectInParent().Width(), 530);
  EXPECT_EQ(m_Plot.GetRectInParent().Height(), 210);
}

TEST_F(ShowWaveTest, DegenerateSizesAndAxesDrawNothing) {
  // 0 x 0: the plot area has a negative size and every layer stays empty.
  m_Plot.Reposition(0, 0, 0, 0);
  EXPECT_TRUE(m_Plot.GetCurveLayer().IsNull());
  EXPECT_TRUE(m_Plot.GetWindowLayer().IsNull());
  const float samples[] = {1.0f, 2.0f, 3.0f};
  EXPECT_EQ(m_Plot.DrawCurve(samples, 3), 0);
  m_Plot.DrawBars(samples, 3);
  m_Plot.FitToGrid();
  Pump();
  // A 30-pixel plot with a title has a plot height of 0.
  m_Plot.Reposition(0, 0, 100, 30);
  m_Plot.SetTitle("t");
  EXPECT_EQ(m_Plot.GetPlotRect().Height(), 0);
  EXPECT_TRUE(m_Plot.GetCurveLayer().IsNull());
  Pump();
  // Empty, inverted and non-finite ranges and zero steps: no grid lines and no curves.
  m_Plot.Reposition(0, 0, 520, 130);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float axes[][4] = {{5, 5, 1, 1}, {10, 0, 1, 1}, {0, nan, 1, 1}, {0, 10, 0, 0}, {0, 10, -1, -1}};
  for (const auto& a : axes) {
    m_Plot.SetAxes(0, 100, 10, 20, a[0], a[1], a[2], a[3], 1, 1);
    EXPECT_NE(At(1, 50), kGrid) << a[0] << " " << a[1] << " " << a[2];
    const float flat[] = {a[0], a[0]};
    m_Plot.DrawCurve(flat, 2, kRed);
    EXPECT_EQ(RowsIn(100, kRed).empty(), a[1] <= a[0] || std::isnan(a[1])) << a[0] << " " << a[1];
    Pump();
  }
}

TEST_F(ShowWaveTest, TextsAreCutAtTheirBufferSizeWithoutSplittingACharacter) {
  const std::string latin64(64, 'a');
  m_Plot.SetTitle(latin64);
  EXPECT_EQ(m_Plot.GetTitle(), std::string(63, 'a'));
  // 62 letters and a character of two UTF-16 units: the pair does not fit.
  m_Plot.SetTitle(std::string(62, 'a') + "\xF0\x9F\x98\x80");
  EXPECT_EQ(m_Plot.GetTitle(), std::string(62, 'a'));
  std::string chinese;
  for (int i = 0; i < 70; ++i) chinese += "最";
  m_Plot.SetTitle(chinese);
  EXPECT_EQ(m_Plot.GetTitle().size(), 63u * 3);
}

}  // namespace
