// The daily statistics chart on a 525 x 416 control: value and hour axes where the layout puts
// them, points by their time of day, values limited to the scale, the draw modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "screens/live/day_statistics_ctrl.h"
#include "gui/text_record.h"
#include "gui_fixture.h"

namespace {

using namespace gui;

constexpr Color kBackground = Rgb(12, 14, 16);
constexpr Color kGrid = Rgb(87, 87, 87);
constexpr Color kCurve = Rgb(255, 0, 0);
constexpr int kW = 525, kH = 416;

SYSTEMTIME TimeAt(int hour, int minute) {
  SYSTEMTIME t{};
  t.wHour = static_cast<uint16_t>(hour);
  t.wMinute = static_cast<uint16_t>(minute);
  return t;
}

class DayStatisticsCtrlTest : public test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    SetTextRecording(true);
    ASSERT_TRUE(m_Parent.CreateWindow(nullptr, {0, 0, 640, 480}, WS_VISIBLE, 0));
    ASSERT_TRUE(m_Chart.CreateWindow(&m_Parent, {0, 64, kW, 64 + kH}, WS_CHILD | WS_VISIBLE, 1372));
    m_Chart.Init();
  }
  void TearDown() override {
    m_Parent.DestroyWindow();
    SetTextRecording(false);
    GuiTest::TearDown();
  }
  void Scale(float minimum, float maximum, int divisions) {
    m_Chart.SetMin(minimum);
    m_Chart.SetMax(maximum);
    m_Chart.SetDivisions(divisions);
    m_Chart.Redraw();
  }
  int HourX(int hour) const { return int(float(m_Chart.GetLeftMargin()) + float(hour) * m_Chart.GetPixelsPerHour()); }
  Color PixelAt(int x, int y) const { return m_Chart.GetWorkingPicture().GetPixel(x, y); }
  int Count(Color c) const {
    int n = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) n += PixelAt(x, y) == c;
    return n;
  }
  std::vector<DrawnText> Labels(Color color) const {
    std::vector<DrawnText> out;
    for (const DrawnText& t : DrawnTexts(m_Chart.GetGridPicture()))
      if (t.color == color) out.push_back(t);
    return out;
  }

  CWnd m_Parent;
  CDayStatisticsCtrl m_Chart;
};

TEST_F(DayStatisticsCtrlTest, ValueAxisLabelsFromTopToBottomWithGridLines) {
  Scale(0.0f, 500.0f, 10);
  const int top = m_Chart.GetTopMargin(), bottom = m_Chart.GetBottomMargin(), left = m_Chart.GetLeftMargin();
  EXPECT_GE(top, 1);
  EXPECT_GT(left, 4);  // "500.0" is wider than 4 pixels
  const float step = float(kH - top - bottom) / 10.0f;
  std::vector<std::string> values;
  for (const DrawnText& t : Labels(kGrid))
    if (t.text.find('.') != std::string::npos) {
      values.push_back(t.text);
      const int i = int(values.size()) - 1;
      EXPECT_EQ(t.rect.top, int(top + i * step)) << t.text;
      EXPECT_EQ(t.rect.right, left) << t.text;
      EXPECT_TRUE(t.format & DT_RIGHT);
    }
  EXPECT_EQ(values, (std::vector<std::string>{"500.0", "450.0", "400.0", "350.0", "300.0", "250.0", "200.0", "150.0",
                                              "100.0", "50.0", "0.0"}));
  // Horizontal dashed lines start at the left margin; the first dash is on.
  for (int i = 0; i <= 10; ++i) {
    EXPECT_EQ(PixelAt(left + 1, int(top + i * step)), kGrid) << i;
    EXPECT_EQ(PixelAt(left - 1, int(top + i * step)), kBackground) << i;
  }
}

TEST_F(DayStatisticsCtrlTest, HourAxisHasEvenHourLinesAndLabelsTwoToTwentyFour) {
  Scale(0.0f, 100.0f, 10);
  const int top = m_Chart.GetTopMargin(), bottom = m_Chart.GetBottomMargin();
  EXPECT_FLOAT_EQ(m_Chart.GetPixelsPerHour(), float(kW - m_Chart.GetLeftMargin() - 4) / 24.0f);
  std::vector<std::string> hours;
  for (const DrawnText& t : Labels(kGrid))
    if (t.text.find('.') == std::string::npos) {
      hours.push_back(t.text);
      const int h = std::stoi(t.text);
      EXPECT_EQ(t.rect, (Rect{HourX(h - 1), kH - bottom, HourX(h), kH})) << t.text;
    }
  EXPECT_EQ(hours, (std::vector<std::string>{"2", "4", "6", "8", "10", "12", "14", "16", "18", "20", "22", "24"}));
  const int y = top + 2;  // on the first dash, below the top value line
  for (int h = 0; h <= 24; ++h) EXPECT_EQ(PixelAt(HourX(h), y) == kGrid, h % 2 == 0) << "hour " << h;
}

TEST_F(DayStatisticsCtrlTest, TitleCentredAndUnitAtTheLeft) {
  m_Chart.SetTitle("L2 电压有效值");
  m_Chart.SetUnit("V");
  Scale(0.0f, 500.0f, 10);
  const std::vector<DrawnText> texts = Labels(Rgb(200, 200, 200));
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, "V");
  EXPECT_EQ(texts[0].rect, (Rect{10, 0, kW, m_Chart.GetTopMargin()}));
  EXPECT_EQ(texts[1].text, "L2 电压有效值");
  EXPECT_EQ(texts[1].rect, (Rect{0, 0, kW, m_Chart.GetTopMargin()}));
  EXPECT_TRUE(texts[1].format & DT_CENTER);
}

// Points by time of day and value: the pixel each lands on, and what the caller's array holds.
TEST_F(DayStatisticsCtrlTest, PointsLandWhereTimeAndValueSay) {
  struct Case {
    int hour, minute;
    float value, held;
  } cases[] = {
      {12, 30, 250.0f, 250.0f},                           // a quarter of the way from the 12 to the 14 hour line
      {0, 0, 0.0f, 0.0f},       {6, 15, 600.0f, 500.0f},  // above the maximum: on the top line
      {18, 45, -20.0f, 0.0f},                             // below the minimum: on the baseline
      {23, 59, 125.0f, 125.0f},
  };
  Scale(0.0f, 500.0f, 10);
  m_Chart.SetDrawMode(CDayStatisticsCtrl::kPointMode);
  const int top = m_Chart.GetTopMargin(), base = kH - m_Chart.GetBottomMargin();
  const float scale = float(base - top) / 500.0f;
  for (const Case& c : cases) {
    m_Chart.ClearPlot();
    SYSTEMTIME t = TimeAt(c.hour, c.minute);
    float value = c.value;
    m_Chart.Plot(&t, &value, 1, kCurve);
    EXPECT_EQ(value, c.held) << c.hour << ":" << c.minute;
    const float pph = m_Chart.GetPixelsPerHour();
    const int x = int(float(m_Chart.GetLeftMargin()) + c.hour * pph + c.minute * pph / 60.0f);
    const int y = base - int(scale * c.held);
    EXPECT_EQ(PixelAt(x, y), kCurve) << c.hour << ":" << c.minute;
    EXPECT_EQ(Count(kCurve), 1);
  }
  // 12:30 lies a quarter of the way between the 12 and 14 hour lines.
  const int x1230 = int(float(m_Chart.GetLeftMargin()) + 12.5f * m_Chart.GetPixelsPerHour());
  EXPECT_NEAR(x1230 - HourX(12), (HourX(14) - HourX(12)) / 4.0, 1.0);
}

TEST_F(DayStatisticsCtrlTest, LineModeDrawsAPolylineAndASinglePointAsOnePixel) {
  Scale(0.0f, 100.0f, 10);
  SYSTEMTIME one = TimeAt(3, 0);
  float value = 50.0f;
  m_Chart.Plot(&one, &value, 1, kCurve);
  EXPECT_EQ(Count(kCurve), 1);
  m_Chart.ClearPlot();
  EXPECT_EQ(Count(kCurve), 0);
  SYSTEMTIME times[2] = {TimeAt(2, 0), TimeAt(4, 0)};
  float values[2] = {50.0f, 50.0f};
  m_Chart.Plot(times, values, 2, kCurve);
  EXPECT_EQ(Count(kCurve), HourX(4) - HourX(2));  // the last point is not set
}

TEST_F(DayStatisticsCtrlTest, ScaleNarrowerThanOneTenthIsRaisedByTenAtThePlot) {
  Scale(5.0f, 5.0f, 10);
  SYSTEMTIME t = TimeAt(1, 0);
  float value = 5.0f;
  m_Chart.Plot(&t, &value, 1, kCurve);
  EXPECT_FLOAT_EQ(m_Chart.GetMax(), 15.0f);
  EXPECT_EQ(Count(kCurve), 1);
  // The grid is not redrawn: its labels still say 5.0.
  EXPECT_NE(FindDrawnText(DrawnTexts(m_Chart.GetGridPicture()), "5.0"), nullptr);
  EXPECT_EQ(FindDrawnText(DrawnTexts(m_Chart.GetGridPicture()), "15.0"), nullptr);
}

TEST_F(DayStatisticsCtrlTest, PaintShowsTheWorkingPicture) {
  Scale(0.0f, 100.0f, 10);
  SYSTEMTIME t = TimeAt(12, 0);
  float value = 50.0f;
  m_Chart.Plot(&t, &value, 1, kCurve);
  m_Chart.Invalidate(true);
  Pump();
  const int x = HourX(12), y = kH - m_Chart.GetBottomMargin() -
                               int(float(kH - m_Chart.GetTopMargin() - m_Chart.GetBottomMargin()) / 2);
  const Point p = m_Chart.ClientToScreen({x, y});
  EXPECT_EQ(Desk().Frame().GetPixel(p.x, p.y), kCurve);
}

}  // namespace
