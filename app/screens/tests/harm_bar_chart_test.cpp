// The harmonic bar chart on a 525 x 160 control: bars, cursor marker, readout box, readout texts
// and value labels, each at the place the chart's layout formulas give for the measured axis.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/text_record.h"
#include "gui_fixture.h"
#include "screens/live/harm_bar_chart.h"
#include "ui/ui_resources.h"

namespace {

using namespace gui;

constexpr Color kBar = Rgb(255, 255, 0);
constexpr Color kReadout = Rgb(255, 0, 0);
constexpr int kW = 525, kH = 160, kM = 6, kT = 4;

// The layout of the chart as its formulas give it, from the measured axis and bottom margin.
struct Layout {
  int A, B, P, y0;
  float k, S, w1, w2;
  explicit Layout(const CHistogramCtrl& chart, int width = kW)
      : A(chart.GetAxisX()), B(chart.GetBottomMargin()), P(kH - kT - B), y0(kH - B) {
    k = ((float(P) * 6.0f) / 7.0f) / 100.0f;
    S = float(width - A - kM - 35) / 5.0f;
    w1 = S / 9.0f;
    w2 = (float(width - A - kM) - S - 35.0f) / 40.0f;
  }
  int Top(float v) const { return int(float(y0) - v * k); }
  int BoxBottom() const { return kT + P / 7; }
};

// Text extent in one of the chart's fonts.
Size Extent(int height, const std::string& text) {
  CFont* font = CreateUIFont(height, kUiFaceName, 400);
  CBitmap bitmap;
  bitmap.Create(1, 1);
  CDC dc(bitmap);
  dc.SelectFont(*font);
  Size size = dc.GetTextExtent(text);
  DeleteUIFont(font);
  return size;
}

struct Spectrum {
  float percent[50] = {};
  float angle[50] = {};
  float value[50] = {};
  float thd = 0.0f;
  Spectrum(float level) {
    for (int i = 0; i < 50; ++i) {
      percent[i] = level;
      angle[i] = -30.0f;
      value[i] = 12.3456f;
    }
  }
};

class HarmBarChartTest : public test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    SetTextRecording(true);
    ASSERT_TRUE(parent.CreateWindow(nullptr, {0, 0, 640, 480}, WS_VISIBLE, 0));
    chart = std::make_unique<CHistogramCtrl>();
    ASSERT_TRUE(chart->CreateWindow(&parent, {0, 0, kW, kH}, WS_CHILD | WS_VISIBLE, 1034));
  }
  void TearDown() override {
    chart->DestroyWindow();
    parent.DestroyWindow();
    SetTextRecording(false);
    GuiTest::TearDown();
  }
  void Draw(const Spectrum& s, int current = 0) {
    chart->RestoreBackground();
    chart->DrawData(s.percent, s.angle, s.value, s.thd, 50.0f, current);
  }
  void MoveCursorTo(int position) {
    while (chart->GetCursor() != position) chart->CursorNext();
  }
  Color Pixel(int x, int y) const { return chart->GetDrawingBitmap().GetPixel(x, y); }
  std::vector<DrawnText> Texts() const { return DrawnTexts(chart->GetDrawingBitmap()); }
  bool HasText(const std::string& text) const {
    std::vector<DrawnText> texts = Texts();
    return FindDrawnText(texts, text) != nullptr;
  }

  CWnd parent;
  std::unique_ptr<CHistogramCtrl> chart;
};

TEST_F(HarmBarChartTest, BarsFillTheirRectanglesWithRightAndBottomEdgesExcluded) {
  chart->Prepare();
  chart->ShowCursor(0);
  Layout g(*chart);
  Spectrum s(20.0f);
  s.thd = 30.0f;
  s.percent[8] = 40.0f;   // order 9
  s.percent[9] = 60.0f;   // order 10
  s.percent[10] = 70.0f;  // order 11
  s.percent[48] = 80.0f;  // order 49
  s.percent[49] = 90.0f;  // order 50
  Draw(s);
  struct Case {
    const char* name;
    int left, right;
    float value;
  } cases[] = {
      {"THD", g.A + 15, g.A + 18, 30.0f},
      {"order 1", int(float(g.A + 34)), int(float(g.A + 37)), 20.0f},
      {"order 9", int(float(g.A + 34) + g.w1 * 8), int(float(g.A + 37) + g.w1 * 8), 40.0f},
      {"order 10", int(float(g.A + 34) + g.w1 * 9), int(float(g.A + 37) + g.w1 * 9), 60.0f},
      {"order 11", int((float(g.A + 34) + g.w2) + g.S), int((float(g.A + 37) + g.w2) + g.S), 70.0f},
      {"order 49", int((float(g.A + 34) + g.w2 * 9) + 4 * g.S), int((float(g.A + 37) + g.w2 * 9) + 4 * g.S), 80.0f},
      {"order 50", kW - kM - 2, kW - kM + 2, 90.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int top = g.Top(c.value);
    EXPECT_EQ(Pixel(c.left, top), kBar);
    EXPECT_EQ(Pixel(c.right - 1, g.y0 - 1), kBar);
    EXPECT_NE(Pixel(c.right, top), kBar);
    EXPECT_NE(Pixel(c.left - 1, top), kBar);
    EXPECT_NE(Pixel(c.left, top - 1), kBar);
    EXPECT_NE(Pixel(c.left, g.y0), kBar);
  }
  // Order 10 again as the first bar of decade 1, where the first decade put it.
  EXPECT_EQ(Pixel(int(float(g.A + 34) + g.S), g.Top(60.0f)), kBar);
  EXPECT_EQ(kW - kM + 2 - (kW - kM - 2), 4);
}

TEST_F(HarmBarChartTest, FullFundamentalEndsOnTheHundredPercentLine) {
  chart->Prepare();
  chart->ShowCursor(0);
  Layout g(*chart);
  Spectrum s(0.0f);
  s.percent[0] = 100.0f;
  Draw(s);
  const int x = int(float(g.A + 34));
  EXPECT_EQ(g.Top(100.0f), kT + g.P / 7);
  EXPECT_EQ(Pixel(x, kT + g.P / 7), kBar);
  EXPECT_NE(Pixel(x, kT + g.P / 7 - 1), kBar);
  std::vector<DrawnText> texts = Texts();
  const DrawnText* label = FindDrawnText(texts, "100%");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->origin, (Point{kM, kT + g.P / 7}));
  // Bars are not clamped: 150 % is cut at the top edge of the surface.
  s.percent[0] = 150.0f;
  Draw(s);
  EXPECT_EQ(Pixel(x, 0), kBar);
}

TEST_F(HarmBarChartTest, MarkerStandsOnTheCursorPosition) {
  chart->Prepare();
  Layout g(*chart);
  Spectrum s(10.0f);
  struct Case {
    int position;
    int x;
  } cases[] = {
      {0, g.A + 16},
      {1, int(float(g.A + 35))},
      {9, int(8 * g.w1 + float(g.A + 35))},
      {10, int(0 * g.w2 + float(g.A + 35) + g.S)},
      {49, int(39 * g.w2 + float(g.A + 35) + g.S)},
      {50, kW - kM - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    MoveCursorTo(c.position);
    Draw(s);
    const int b = chart->GetLabelBox(0).rect.bottom;
    EXPECT_EQ(b, g.BoxBottom());
    EXPECT_EQ(Pixel(c.x, b + 1), kReadout);
    EXPECT_EQ(Pixel(c.x, int(float(g.y0) - 10.0f * g.k - 1.0f)), kReadout);
    EXPECT_NE(Pixel(c.x - 1, b + 1), kReadout);
    // The triangles either side: bar-coloured inside, outlined in the readout colour.
    EXPECT_EQ(Pixel(c.x - 4, b + 6), kBar);
    EXPECT_EQ(Pixel(c.x + 4, b + 6), kBar);
    EXPECT_EQ(Pixel(c.x + 3, b + 3), kReadout);
  }
}

TEST_F(HarmBarChartTest, HiddenCursorKeepsTheReadout) {
  chart->Prepare();
  chart->ShowCursor(0);
  EXPECT_EQ(chart->IsCursorShown(), 0);
  Layout g(*chart);
  Spectrum s(10.0f);
  s.thd = 12.5f;
  Draw(s);
  EXPECT_NE(Pixel(g.A + 16, g.BoxBottom() + 1), kReadout);
  EXPECT_TRUE(HasText("THD:12.50% TOHD:43.59% TEHD:44.72%"));
}

TEST_F(HarmBarChartTest, ReadoutTexts) {
  chart->Prepare();
  Spectrum s(0.0f);
  s.thd = 5.1f;
  s.percent[2] = 3.0f;                                // order 3
  s.percent[4] = 4.0f;                                // order 5
  s.percent[1] = 1.0f;                                // order 2
  for (int e = 40; e < 50; ++e) s.percent[e] = 7.0f;  // orders 41 to 50 enter neither sum
  Draw(s);
  EXPECT_TRUE(HasText("THD:5.10% TOHD:5.00% TEHD:1.00%"));

  MoveCursorTo(5);
  Draw(s, 0);
  EXPECT_TRUE(HasText("[5] HPer:4.00% Harm:12.35V Ang:-30.0° Freq:250.000Hz"));
  chart->SetCurrentUnit("KA");
  Draw(s, 1);
  EXPECT_TRUE(HasText("[5] HPer:4.00% Harm:12.346KA Ang:-30.0° Freq:250.000Hz"));
  // Drawn in the readout colour into the readout box, centred.
  std::vector<DrawnText> texts = Texts();
  const DrawnText* readout = FindDrawnText(texts, "[5] HPer:4.00% Harm:12.346KA Ang:-30.0° Freq:250.000Hz");
  ASSERT_NE(readout, nullptr);
  EXPECT_EQ(readout->color, kReadout);
  EXPECT_EQ(readout->rect, chart->GetLabelBox(0).rect);
  EXPECT_EQ(readout->format & DT_CENTER, DT_CENTER);
}

TEST_F(HarmBarChartTest, ReadoutBoxMovesInsideAtBothEdges) {
  const std::string text = "THD:0.00% TOHD:0.00% TEHD:0.00%";
  const Size ext = Extent(UI_FONT_LARGE, text);
  chart->Prepare();
  const int A = chart->GetAxisX();
  Spectrum s(0.0f);
  // Too wide for the plot: moved right to the axis + 3.
  int narrow = A + kM + ext.cx - 10;
  chart->MoveWindow({0, 0, narrow, kH});
  chart->Prepare();
  Draw(s);
  EXPECT_EQ(chart->GetLabelBox(0).rect, (Rect{A + 3, kT, A + 3 + ext.cx + 3, Layout(*chart, narrow).BoxBottom()}));
  // Two pixels of room: the centred box would pass the right margin and is moved left.
  int tight = A + kM + ext.cx + 2;
  chart->MoveWindow({0, 0, tight, kH});
  chart->Prepare();
  Draw(s);
  Rect box = chart->GetLabelBox(0).rect;
  EXPECT_EQ(box.right, tight - kM);
  EXPECT_EQ(box.Width(), ext.cx + 3);
  // Plenty of room: centred over the plot.
  chart->MoveWindow({0, 0, kW, kH});
  chart->Prepare();
  Draw(s);
  EXPECT_EQ(chart->GetLabelBox(0).rect.left, A + (kW - A - kM - ext.cx) / 2);
}

TEST_F(HarmBarChartTest, ValueLabelsAvoidEachOtherAndTheReadoutBox) {
  chart->Prepare();
  Layout g(*chart);
  const Size ext = Extent(UI_FONT_SMALL, "30.00");
  auto x = [&](int order) { return int(float(order - 1) * g.w1 + float(g.A + 35)); };
  auto at = [&](int order, int top) {
    return Rect{x(order) - ext.cx / 2, top, x(order) - ext.cx / 2 + ext.cx + 3, top + ext.cy};
  };

  // Equal values: each label whose top-left falls in the previous one goes down, then (still
  // below the bar top) up above the previous one.
  Spectrum s(30.0f);
  Draw(s);
  const int y = g.Top(30.0f) - 1, high = y - 5 - ext.cy, higher = high - ext.cy - 5;
  EXPECT_EQ(chart->GetLabelBox(1).rect, at(3, high));
  EXPECT_EQ(chart->GetLabelBox(2).rect, at(5, higher));
  EXPECT_EQ(chart->GetLabelBox(3).rect, at(7, high));
  EXPECT_EQ(chart->GetLabelBox(4).rect, at(9, higher));
  std::vector<DrawnText> texts = Texts();
  int labels = 0;
  for (const DrawnText& t : texts)
    if (t.text == "30.00") {
      ++labels;
      EXPECT_EQ(t.color, Rgb(102, 102, 102));
    }
  EXPECT_EQ(labels, 4);

  // A label whose bottom-left falls in the previous one goes up above it.
  s.percent[4] = 40.0f;
  Draw(s);
  EXPECT_EQ(chart->GetLabelBox(2).rect.top, high - ext.cy - 5);

  // The cursor's own order has no label; its record takes the readout box, and order 7, high
  // enough to meet that box, goes above it.
  Spectrum t(1.0f);
  t.percent[4] = 4.5f;
  t.percent[6] = 95.0f;
  MoveCursorTo(5);
  Draw(t);
  const Rect readout = chart->GetLabelBox(0).rect;
  EXPECT_EQ(chart->GetLabelBox(2).rect, readout);
  EXPECT_EQ(chart->GetLabelBox(3).rect.top, readout.top - ext.cy - 5);
  EXPECT_EQ(chart->GetLabelBox(3).rect.bottom, readout.top - 5);
  texts = Texts();
  for (const DrawnText& d : texts) EXPECT_NE(d.text, "4.50");
}

TEST_F(HarmBarChartTest, OrderTextsSwitchedOffKeepTheMarginOfTheirPreparation) {
  CHistogramCtrl fresh;
  ASSERT_TRUE(fresh.CreateWindow(&parent, {0, 160, kW, 320}, WS_CHILD | WS_VISIBLE, 1035));
  fresh.ShowOrderLabels(0);
  fresh.Prepare();
  EXPECT_EQ(fresh.GetBottomMargin(), 4);
  std::vector<DrawnText> texts = DrawnTexts(fresh.GetDrawingBitmap());
  EXPECT_EQ(FindDrawnText(texts, "THD"), nullptr);
  EXPECT_NE(FindDrawnText(texts, "100%"), nullptr);
  fresh.DestroyWindow();

  chart->Prepare();
  const int margin = chart->GetBottomMargin();
  EXPECT_EQ(margin, kT + Extent(UI_FONT_SMALL, "THD").cy);
  Layout g(*chart);
  texts = Texts();
  ASSERT_NE(FindDrawnText(texts, "THD"), nullptr);
  EXPECT_EQ(FindDrawnText(texts, "THD")->origin, (Point{g.A + 10, kH - margin}));
  EXPECT_EQ(FindDrawnText(texts, "5")->origin, (Point{int(float(g.A + 34) + 2.0f * g.w1 * 2), kH - margin}));
  EXPECT_EQ(FindDrawnText(texts, "30")->origin, (Point{g.A + 30 + ((kW - g.A - 35 - kM) * 3) / 5, kH - margin}));
  chart->ShowOrderLabels(0);
  chart->Prepare();
  EXPECT_EQ(chart->GetBottomMargin(), margin);
  texts = Texts();
  EXPECT_EQ(FindDrawnText(texts, "THD"), nullptr);
}

// Each order text stands at its place whole and clear of the next one: a text wider than the
// room up to two pixels before the next (the last one up to the edge) is narrowed to it, the
// others keep their width.
TEST_F(HarmBarChartTest, OrderTextsStayWholeAndApart) {
  chart->Prepare();
  const Layout g(*chart);
  std::vector<std::pair<std::string, int>> labels{{"THD", g.A + 10}};
  for (int i = 0; i < 5; ++i) labels.emplace_back(std::to_string(2 * i + 1), int(float(g.A + 34) + 2.0f * g.w1 * i));
  for (int i = 0; i < 5; ++i)
    labels.emplace_back(std::to_string(10 * (i + 1)), g.A + 30 + ((kW - g.A - 35 - kM) * (i + 1)) / 5);
  const std::vector<DrawnText> texts = Texts();
  for (size_t i = 0; i < labels.size(); ++i) {
    const auto& [text, x] = labels[i];
    const DrawnText* t = FindDrawnText(texts, text);
    ASSERT_NE(t, nullptr) << text;
    EXPECT_EQ(t->origin, (Point{x, g.y0})) << text;
    EXPECT_TRUE(IsWhole(*t)) << text;
    const int room = (i + 1 < labels.size() ? labels[i + 1].second - 2 : kW) - x;
    const Size natural = Extent(UI_FONT_SMALL, text);
    if (natural.cx <= room) EXPECT_EQ(t->box.Width(), natural.cx) << text;
    else EXPECT_LE(t->box.Width(), room) << text;
    EXPECT_EQ(t->box.Height(), natural.cy) << text;
  }
}

TEST_F(HarmBarChartTest, CursorWrapsAndSettersDrawNothing) {
  EXPECT_EQ(chart->GetCursor(), 0);
  chart->CursorPrev();
  EXPECT_EQ(chart->GetCursor(), 50);
  chart->CursorNext();
  EXPECT_EQ(chart->GetCursor(), 0);

  chart->Prepare();
  CBitmap before;
  const CBitmap& layer = chart->GetDrawingBitmap();
  before.Create(kW, kH);
  CDC copy(before);
  CDC source(layer);
  copy.BitBlt(0, 0, kW, kH, source, 0, 0);
  EXPECT_EQ(chart->SetBarColor(Rgb(1, 2, 3)), kBar);
  EXPECT_EQ(chart->SetBarColor(kBar), Rgb(1, 2, 3));
  EXPECT_EQ(chart->SetReadoutColor(Rgb(4, 5, 6)), kReadout);
  chart->SetFrequency(49.5f);
  chart->ShowTitle(1);
  chart->ShowCursor(0);
  for (int y = 0; y < kH; y += 7)
    for (int x = 0; x < kW; x += 5) ASSERT_EQ(layer.GetPixel(x, y), before.GetPixel(x, y));
}

TEST_F(HarmBarChartTest, FrequencyAndTitleAtTheTopRight) {
  chart->SetFrequency(49.5f);
  chart->ShowTitle(1);
  chart->SetTitle("Ub");
  chart->Prepare();
  Spectrum s(1.0f);
  Draw(s);
  const int titleWidth = Extent(UI_FONT_SMALL, "Ub").cx;
  std::vector<DrawnText> texts = Texts();
  const DrawnText* title = FindDrawnText(texts, "Ub");
  const DrawnText* frequency = FindDrawnText(texts, "f:49.500hz");
  ASSERT_NE(title, nullptr);
  ASSERT_NE(frequency, nullptr);
  EXPECT_EQ(title->origin, (Point{kW - kM - titleWidth - 5, kT + 3}));
  EXPECT_EQ(frequency->origin, (Point{kW - kM - titleWidth - Extent(UI_FONT_SMALL, "f:49.500hz").cx - 10, kT + 2}));
  EXPECT_EQ(frequency->color, kReadout);
}

}  // namespace
