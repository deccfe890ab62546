// Trend chart: margins, scales, the step line and its limits, drawing.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "display_test_support.h"
#include "gui/dc.h"
#include "gui_fixture.h"
#include "ui/trend_chart.h"

namespace {

using namespace gui;

constexpr Color kLine = Rgb(190, 0, 0);

class TrendChartTest : public test::GuiTest {
 protected:
  void SetUp() override {
    test::GuiTest::SetUp();
    ASSERT_TRUE(m_Page.CreateWindow(nullptr, {0, 0, 640, 480}, WS_VISIBLE, 0));
  }
  // A chart whose plot is 100 x 100 pixels from (4, 4): no numbers, no texts.
  void PlainChart() {
    ASSERT_TRUE(m_Chart.CreateWindow(&m_Page, {0, 0, 114, 108}, WS_CHILD | WS_VISIBLE, 1));
    for (auto show : {&CTrendChartCtrl::ShowXScale, &CTrendChartCtrl::ShowYScale, &CTrendChartCtrl::ShowTitle,
                      &CTrendChartCtrl::ShowCaption, &CTrendChartCtrl::ShowXText})
      (m_Chart.*show)(0);
    m_Chart.Prepare();
  }
  static Size Extent(int height, int weight, const char* text) {
    CFont font;
    EXPECT_TRUE(font.Create(height, weight, kUiFaceName));
    CDC dc;
    dc.SelectFont(font);
    return dc.GetTextExtent(text);
  }
  Color Plot(int x, int y) const { return m_Chart.GetPlotBitmap().GetPixel(x, y); }

  CWnd m_Page;
  CTrendChartCtrl m_Chart;
};

TEST_F(TrendChartTest, MarginsFollowTheShownScales) {
  ASSERT_TRUE(m_Chart.CreateWindow(&m_Page, {0, 0, 525, 130}, WS_CHILD | WS_VISIBLE, 1));
  m_Chart.Prepare();
  EXPECT_EQ(m_Chart.GetBottomMargin(), 4 + Extent(14, 700, "1").cy);
  EXPECT_EQ(m_Chart.GetLeftMargin(), 4 + Extent(14, 700, "20").cx);
  m_Chart.SetYMin(-100);  // "-100" is longer than "20"
  m_Chart.ShowXScale(0);
  m_Chart.Prepare();
  EXPECT_EQ(m_Chart.GetLeftMargin(), 4 + Extent(14, 700, "-100").cx);
  EXPECT_EQ(m_Chart.GetBottomMargin(), 4);
  m_Chart.ShowYScale(0);
  m_Chart.Prepare();
  EXPECT_EQ(m_Chart.GetLeftMargin(), 4);
}

TEST(TrendChartScales, SettersReturnTheOldValue) {
  CTrendChartCtrl chart;
  EXPECT_EQ(chart.SetXDivisions(200), 10);
  EXPECT_EQ(chart.GetXDivisions(), 200);
  EXPECT_EQ(chart.GetGridDivisions(), 10);
  EXPECT_EQ(chart.SetXDivisions(6), 200);
  EXPECT_EQ(chart.GetGridDivisions(), 6);
  EXPECT_EQ(chart.SetXLabelCount(3), 6);
  EXPECT_EQ(chart.SetXMax(1200), 60);
  EXPECT_EQ(chart.SetYMax(5), 20);
  EXPECT_EQ(chart.SetYMin(-5), 0);
  EXPECT_EQ(chart.SetYDivisions(2), 4);
}

TEST_F(TrendChartTest, StepLineHasTheNewestValueAtTheRightEdge) {
  PlainChart();
  // Oldest first; only the first eleven are drawn, the last of those (0) at the right edge.
  std::vector<float> v(12, 10.0f);
  v[10] = 0.0f;
  v[11] = 20.0f;
  m_Chart.DrawSeries(v.data(), int(v.size()));
  // Newest 0 at x 104 (bottom 104); level to x 94, where the older 10 (y 54) begins.
  EXPECT_EQ(Plot(100, 104), kLine);
  EXPECT_EQ(Plot(94, 70), kLine);
  EXPECT_EQ(Plot(60, 54), kLine);
  EXPECT_EQ(Plot(5, 54), kLine);  // a polyline leaves out its last point
  EXPECT_NE(Plot(100, 54), kLine);
  EXPECT_EQ(v[11], 20.0f);
}

TEST_F(TrendChartTest, OnlyTheNewestValueIsLimitedInTheCallersArray) {
  PlainChart();
  struct Case {
    float older, newest;
    float newestAfter;
    int olderY;  // where the older value is drawn
  } cases[] = {
      {25.0f, 25.0f, 20.0f, 4},
      {25.0f, 5.0f, 5.0f, 4},
      {-3.0f, -7.0f, 0.0f, 104},
      {std::numeric_limits<float>::infinity(), 10.0f, 10.0f, 4},
  };
  for (const Case& c : cases) {
    m_Chart.ClearPlot();
    float v[3] = {c.older, c.older, c.newest};
    m_Chart.DrawSeries(v, 3);
    SCOPED_TRACE(c.older);
    EXPECT_EQ(v[0], c.older);
    EXPECT_EQ(v[1], c.older);
    EXPECT_EQ(v[2], c.newestAfter);
    EXPECT_EQ(Plot(90, c.olderY), kLine);  // the older values' level, x 84 to 94
  }
}

TEST_F(TrendChartTest, SingleValuesAndFlatRangesDrawNothing) {
  PlainChart();
  CBitmap clean;
  ASSERT_TRUE(clean.Create(114, 108));
  CDC(clean).BitBlt(0, 0, 114, 108, CDC(m_Chart.GetPlotBitmap()), 0, 0);
  auto unchanged = [&] {
    for (int y = 0; y < 108; ++y)
      for (int x = 0; x < 114; ++x)
        if (Plot(x, y) != clean.GetPixel(x, y)) return false;
    return true;
  };
  float one = 50.0f;
  m_Chart.DrawSeries(&one, 1);
  EXPECT_TRUE(unchanged());
  EXPECT_EQ(one, 50.0f);
  float two[2] = {1.0f, 2.0f};
  m_Chart.SetYMin(20);  // equal to Y max
  m_Chart.DrawSeries(two, 2);
  EXPECT_TRUE(unchanged());
  m_Chart.SetYMin(0);
  m_Chart.SetXDivisions(std::numeric_limits<int>::max());  // more intervals than values
  m_Chart.DrawSeries(two, 2);
  EXPECT_TRUE(Plot(103, 96) == kLine || Plot(104, 96) == kLine);  // both values at the right edge
  m_Chart.SetYDivisions(0);
  m_Chart.SetXDivisions(0);
  m_Chart.Prepare();  // zero divisions: still a frame
  m_Chart.DrawSeries(two, 2);
}

TEST_F(TrendChartTest, DrawsLikeTheReference) {
  CTrendChartCtrl upper;
  ASSERT_TRUE(upper.CreateWindow(&m_Page, {10, 10, 535, 140}, WS_CHILD | WS_VISIBLE, 1));
  ASSERT_TRUE(m_Chart.CreateWindow(&m_Page, {10, 140, 535, 270}, WS_CHILD | WS_VISIBLE, 2));
  upper.ShowXScale(0);
  upper.ShowXText(0);
  upper.SetCaption("Fluct L1(%)");
  upper.SetTitle("L1");
  m_Chart.SetCaption("PST L1");
  m_Chart.SetXText("20 min/div");
  m_Chart.SetXDivisions(6);
  m_Chart.SetYMax(5);
  m_Chart.SetLineColor(Rgb(0, 200, 255));
  upper.Prepare();
  m_Chart.Prepare();
  float a[11] = {1, 3, 4, 4, 8, 12, 19, 25, 6, 7, 2};
  float b[7] = {0.5f, 1.2f, 1.2f, 3.9f, 2.0f, 0.1f, 1.0f};
  for (auto [chart, values, count] : {std::tuple{&upper, a, 11}, std::tuple{&m_Chart, b, 7}}) {
    chart->ClearPlot();
    chart->DrawSeries(values, count);
    chart->Paint(nullptr);
  }
  displaytest::ExpectMatchesGolden(Desk().Frame(), {10, 10, 535, 270}, "trend_charts");
}

}  // namespace
