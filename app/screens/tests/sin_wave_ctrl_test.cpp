// The real-time waveform plot on a 525 x 160 plot: axis labels, curves, value texts and the
// frequency text, read through the record of drawn texts and pixel probes of its drawing layer.
#include "screens/live/sin_wave_ctrl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "gui/text_record.h"
#include "gui_fixture.h"
#include "screens/screen_pixels.h"

namespace {

constexpr gui::Color kYellow = gui::Rgb(240, 240, 0), kGreen = gui::Rgb(0, 240, 0), kRed = gui::Rgb(240, 0, 0);
constexpr gui::Color kFrequencyColor = gui::Rgb(200, 200, 200);
constexpr int kWidth = 525, kHeight = 160, kMargin = 4;

class SinWaveCtrlTest : public gui::test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    gui::SetTextRecording(true);
    ASSERT_TRUE(parent.CreateWindow(nullptr, {0, 0, 640, 480}, gui::WS_VISIBLE, 0));
    ASSERT_TRUE(plot.CreateWindow(&parent, {0, 0, kWidth, kHeight}, gui::WS_VISIBLE, 1018));
    ASSERT_TRUE(image.Create(kWidth, kHeight));
  }
  void TearDown() override {
    plot.DestroyWindow();
    parent.DestroyWindow();
    gui::SetTextRecording(false);
    GuiTest::TearDown();
  }
  // The drawing layer as ShowWave hands it over.
  void Capture() {
    gui::CDC dc(image);
    plot.ShowWave(&dc);
  }
  std::vector<gui::DrawnText> Texts() {
    Capture();
    return gui::DrawnTexts(image);
  }
  std::vector<std::string> Labels() {
    std::vector<std::string> labels;
    for (const gui::DrawnText& t : Texts())
      if (t.origin.x < plot.GetPlotLeft()) labels.push_back(t.text);
    return labels;
  }
  gui::CWnd parent;
  CSinWaveCtrl plot;
  gui::CBitmap image;
};

TEST_F(SinWaveCtrlTest, AxisLabelsComeFromTheRoundedFullScale) {
  struct Case {
    float fullScale;
    int step;
    int redraws;  // without SetScale between them
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {300.0f, 50, 1, {"350V", "233V", "116V", "0V", "-116V", "-233V", "-350V"}},
      {300.0f, 50, 2, {"400V", "266V", "133V", "0V", "-133V", "-266V", "-400V"}},
      {298.3f, 50, 1, {"300V", "200V", "100V", "0V", "-100V", "-200V", "-300V"}},
      {5.2f, 5, 1, {"6V", "4V", "2V", "0V", "-2V", "-4V", "-6V"}},
  };
  for (const Case& c : cases) {
    plot.SetScale(c.fullScale, c.step);
    for (int i = 0; i < c.redraws; ++i) plot.Redraw();
    EXPECT_EQ(Labels(), c.labels) << c.fullScale << " step " << c.step << " redraws " << c.redraws;
  }
}

TEST_F(SinWaveCtrlTest, LabelsStandRightAlignedOnTheRows) {
  plot.SetUnit("KA");
  plot.SetScale(300.0f, 50);
  plot.Redraw();
  const float row = float(kHeight - 2 * kMargin) / 6.0f;
  std::vector<gui::DrawnText> labels;
  for (const gui::DrawnText& t : Texts())
    if (t.origin.x < plot.GetPlotLeft()) labels.push_back(t);
  ASSERT_EQ(labels.size(), 7u);
  for (int j = 0; j < 7; ++j) {
    const int top = ToPixel(row * float(j)) - (j == 6 ? 10 : j > 0 ? 3 : 0);
    SCOPED_TRACE(labels[size_t(j)].text);
    EXPECT_EQ(labels[size_t(j)].rect.top, top);
    EXPECT_EQ(labels[size_t(j)].rect.right, plot.GetPlotLeft() - 4);
    EXPECT_EQ(labels[size_t(j)].cell.right, plot.GetPlotLeft() - 4);
    EXPECT_EQ(labels[size_t(j)].color, gui::Rgb(87, 87, 87));
  }
  EXPECT_EQ(labels[0].text, "350KA");
}

TEST_F(SinWaveCtrlTest, GridLinesAreDashedOverThePlotArea) {
  plot.SetScale(300.0f, 50);
  plot.Redraw();
  Capture();
  const int left = plot.GetPlotLeft();
  EXPECT_EQ(image.GetPixel(left, kMargin + 2), gui::Rgb(87, 87, 87)) << "first division line";
  EXPECT_EQ(image.GetPixel(left, kMargin + 20), gui::Rgb(255, 255, 255))
      << "a gap of the dashes, in the layer's background colour";
  EXPECT_EQ(image.GetPixel(left + 5, kHeight / 2), gui::Rgb(87, 87, 87)) << "centre line";
  EXPECT_EQ(image.GetPixel(left + 5, kMargin), gui::Rgb(53, 62, 64)) << "top minor line";
  EXPECT_EQ(image.GetPixel(left - 2, kHeight / 2), gui::Rgb(12, 14, 16)) << "left of the plot area";
}

// A sine of `peak` display units, `count` samples over two periods.
std::vector<float> Sine(int count, float peak) {
  auto s = std::vector<float>(size_t(count));
  for (int i = 0; i < count; ++i) s[size_t(i)] = peak * float(std::sin(4.0 * std::numbers::pi * i / count));
  return s;
}

TEST_F(SinWaveCtrlTest, EachColumnReachesTheExtremesOfItsSamples) {
  plot.SetScale(300.0f, 50);
  plot.Redraw();
  const std::vector<float> samples = Sine(1024, 300.0f);
  plot.ClearWave();
  plot.DrawWave(samples.data(), int(samples.size()), 212.1f, 1, 2);
  const std::vector<gui::DrawnText> texts = Texts();  // they hide what lies behind them
  auto underText = [&](int x, int y) {
    return std::any_of(texts.begin(), texts.end(), [&](const gui::DrawnText& t) { return t.cell.Contains({x, y}); });
  };
  const int left = plot.GetPlotLeft();
  const float step = float(kWidth - kMargin - left) / 1023.0f;
  const float factor = float(kHeight - 2 * kMargin) / (2.0f * plot.GetFullScale());
  std::map<int, std::pair<int, int>> columns;  // x -> lowest and highest y
  for (int i = 0; i < 1024; ++i) {
    const int x = ToPixel(float(left) + float(i) * step);
    const int y = ToPixel(float(kHeight) / 2.0f - samples[size_t(i)] * factor + 0.5f);
    auto [it, added] = columns.try_emplace(x, y, y);
    it->second = {std::min(it->second.first, y), std::max(it->second.second, y)};
  }
  int checked = 0;
  for (auto [x, range] : columns) {
    // The polyline leaves its last point out.
    if (x >= kWidth - kMargin - 1 || underText(x, range.first) || underText(x, range.second)) continue;
    EXPECT_EQ(image.GetPixel(x, range.first), kYellow) << x << "," << range.first;
    EXPECT_EQ(image.GetPixel(x, range.second), kYellow) << x << "," << range.second;
    ++checked;
  }
  EXPECT_GT(checked, 400);
}

TEST_F(SinWaveCtrlTest, SamplesBeyondTheFullScaleStayOnTheTopAndBottomLines) {
  plot.SetScale(300.0f, 50);
  plot.Redraw();
  const std::vector<float> samples = Sine(1024, 2.0f * 350.0f);
  plot.ClearWave();
  plot.DrawWave(samples.data(), int(samples.size()), 500.0f, 2, 2);
  Capture();
  int top = 0, bottom = 0, outside = 0;
  for (int x = plot.GetPlotLeft(); x < kWidth; ++x)
    for (int y = 0; y < kHeight; ++y) {
      if (image.GetPixel(x, y) != kGreen) continue;
      if (y == kMargin) ++top;
      if (y == kHeight - kMargin) ++bottom;
      if (y < kMargin || y > kHeight - kMargin) ++outside;
    }
  EXPECT_GT(top, 10);
  EXPECT_GT(bottom, 10);
  EXPECT_EQ(outside, 0);
}

TEST_F(SinWaveCtrlTest, ValueTextsStackWithSeveralCurves) {
  plot.SetScale(300.0f, 50);
  plot.ShowFrequency(1);
  plot.SetFrequency(50.0f);
  plot.Redraw();
  const std::vector<float> samples = Sine(1024, 200.0f);
  plot.ClearWave();
  const float values[3] = {230.0f, 231.5f, 229.25f};
  for (int phase = 1; phase <= 3; ++phase) plot.DrawWave(samples.data(), 1024, values[phase - 1], phase, 2);
  const std::vector<gui::DrawnText> texts = Texts();
  const gui::Color colors[3] = {kYellow, kGreen, kRed};
  const char* expected[3] = {"230.00V", "231.50V", "229.25V"};
  const gui::DrawnText* first = gui::FindDrawnText(texts, expected[0]);
  ASSERT_NE(first, nullptr);
  for (int p = 0; p < 3; ++p) {
    const gui::DrawnText* t = gui::FindDrawnText(texts, expected[p]);
    ASSERT_NE(t, nullptr) << expected[p];
    EXPECT_EQ(t->origin, (gui::Point{plot.GetPlotLeft() + 6, kMargin + 4 + p * first->fontHeight}));
    EXPECT_EQ(t->color, colors[p]);
  }
  EXPECT_EQ(gui::FindDrawnText(texts, "4.55%"), nullptr) << "no deviation with several curves";
  const gui::DrawnText* frequency = gui::FindDrawnText(texts, "Freq:50.000Hz");
  ASSERT_NE(frequency, nullptr);
  EXPECT_EQ(frequency->color, kFrequencyColor);
  EXPECT_EQ(frequency->cell.right, kWidth - kMargin - 6);
  EXPECT_EQ(frequency->origin.y, kMargin + 2);
}

TEST_F(SinWaveCtrlTest, TheDeviationLineNeedsOneCurveAndTheUnitV) {
  struct Case {
    int32_t several;
    const char* unit;
    bool deviation;
  };
  const Case cases[] = {{0, "V", true}, {1, "V", false}, {0, "KV", false}, {0, "A", false}, {0, "KA", false}};
  const std::vector<float> samples = Sine(1024, 200.0f);
  for (const Case& c : cases) {
    plot.SetUnit(c.unit);
    plot.SetScale(300.0f, 50);
    plot.Redraw();
    plot.SetMultiCurve(c.several);
    plot.SetNominal(220.0f);
    plot.ClearWave();
    plot.DrawWave(samples.data(), 1024, 231.0f, 2, 2);
    const std::vector<gui::DrawnText> texts = Texts();
    const gui::DrawnText* value = gui::FindDrawnText(texts, std::string("231.00") + c.unit);
    ASSERT_NE(value, nullptr) << c.unit;
    EXPECT_EQ(value->origin.y, kMargin + 4 + (c.several ? value->fontHeight : 0)) << c.unit;
    const gui::DrawnText* deviation = gui::FindDrawnText(texts, "5.00%");
    EXPECT_EQ(deviation != nullptr, c.deviation) << c.several << " " << c.unit;
    if (deviation) {
      EXPECT_EQ(deviation->origin, (gui::Point{plot.GetPlotLeft() + 6, kMargin + 4 + value->fontHeight}));
      EXPECT_EQ(deviation->color, kGreen);
    }
  }
}

TEST_F(SinWaveCtrlTest, NoSamplesOrOneSampleDrawNothing) {
  plot.SetScale(300.0f, 50);
  plot.Redraw();
  const std::vector<gui::DrawnText> labels = Texts();
  const float one = 100.0f;
  const std::pair<const float*, int> cases[] = {{nullptr, 1024}, {&one, 1}, {&one, 0}};
  for (auto [samples, count] : cases) {
    plot.ClearWave();
    plot.DrawWave(samples, count, 230.0f, 1, 2);
    EXPECT_EQ(Texts().size(), labels.size()) << count;
  }
}

}  // namespace
