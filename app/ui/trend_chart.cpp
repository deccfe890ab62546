#include "ui/trend_chart.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

// Integer part of a scaled offset, kept within what a pixel position can hold (NaN counts as 0).
int PixelOffset(float offset) {
  if (!(offset == offset)) return 0;
  return int(std::clamp(offset, -1e6f, 1e6f));
}

std::string FormatInt(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  return text;
}

}  // namespace

CTrendChartCtrl::CTrendChartCtrl() {
  ResetDefaults();
  m_AxisFont.Create(14, 700, gui::kUiFaceName);
  m_CaptionFont.Create(20, 400, gui::kUiFaceName);
}

void CTrendChartCtrl::ResetDefaults() {
  m_ShowXScale = m_ShowYScale = m_ShowTitle = m_ShowCaption = m_ShowXText = 1;
  m_XMax = 60;
  m_XMin = 0;
  m_XDivisions = 10;
  m_GridDivisions = 10;
  m_YMax = 20;
  m_YMin = 0;
  m_YDivisions = 4;
  m_LeftBaseMargin = 4;
  m_TopBaseMargin = 4;
  m_RightMargin = 10;
  m_LeftMargin = 4;
  m_BottomMargin = 4;
  m_Title.clear();
  m_Caption = "PinstA";
  m_XText = "1 sec/div";
  m_LineColor = gui::Rgb(190, 0, 0);
  m_BackColor = gui::Rgb(12, 14, 16);
  m_GridColor = gui::Rgb(53, 62, 64);
  m_TextColor = gui::Rgb(100, 100, 100);
}

int CTrendChartCtrl::SetXMax(int value) { return std::exchange(m_XMax, value); }

int CTrendChartCtrl::SetXDivisions(int n) {
  m_GridDivisions = std::min(n, 10);
  return std::exchange(m_XDivisions, n);
}

int CTrendChartCtrl::SetXLabelCount(int n) { return std::exchange(m_GridDivisions, n); }
int CTrendChartCtrl::SetYMax(int value) { return std::exchange(m_YMax, value); }
int CTrendChartCtrl::SetYMin(int value) { return std::exchange(m_YMin, value); }
int CTrendChartCtrl::SetYDivisions(int n) { return std::exchange(m_YDivisions, n); }

void CTrendChartCtrl::Prepare() {
  DrawBackground();
  CreatePlotSurface();
}

void CTrendChartCtrl::DrawBackground() {
  gui::Rect client = GetClientRect();
  const int W = client.Width(), H = client.Height();
  m_pBackDC.reset();
  m_BackBitmap.Release();
  if (!m_BackBitmap.Create(W, H)) return;
  m_pBackDC = std::make_unique<gui::CDC>(m_BackBitmap);
  gui::CDC& dc = *m_pBackDC;
  dc.SelectFont(m_AxisFont);
  dc.FillSolidRect(client, m_BackColor);

  m_BottomMargin = m_ShowXScale ? m_TopBaseMargin + dc.GetTextExtent("1").cy : m_TopBaseMargin;
  if (m_ShowYScale) {
    std::string top = FormatInt(m_YMax), bottom = FormatInt(m_YMin);
    m_LeftMargin = m_LeftBaseMargin + dc.GetTextExtent(bottom.size() > top.size() ? bottom : top).cx;
  } else {
    m_LeftMargin = m_LeftBaseMargin;
  }
  dc.SetBkMode(gui::BkMode::Transparent);
  dc.SetTextColor(m_TextColor);
  dc.SelectPen(gui::CPen::Dashed(m_GridColor));

  // Zero divisions would divide by zero: such a grid has no inner lines.
  const int gridDivisions = std::max(m_GridDivisions, 1);
  const int yDivisions = std::max(m_YDivisions, 1);
  const float xStep = float(W - m_RightMargin - m_LeftMargin) / float(gridDivisions);
  const float xValueStep = float(m_XMax - m_XMin) / float(gridDivisions);
  for (int i = 0; i <= gridDivisions; ++i) {
    int x = int(float(m_LeftMargin) + xStep * float(i));
    dc.MoveTo(x, m_TopBaseMargin);
    dc.LineTo(x, H - m_BottomMargin);
    if (m_ShowXScale && i > 0) {
      std::string label = FormatInt(int(xValueStep * float(gridDivisions - i)) + m_XMin);
      dc.TextOut(x - dc.GetTextExtent(label).cx / 3, H - m_BottomMargin, label);
    }
  }
  const float yStep = float(H - m_TopBaseMargin - m_BottomMargin) / float(yDivisions);
  const float yValueStep = float(m_YMax - m_YMin) / float(yDivisions);
  for (int i = 0; i <= yDivisions; ++i) {
    int y = int(float(m_TopBaseMargin) + yStep * float(i));
    dc.MoveTo(m_LeftMargin, y);
    dc.LineTo(W - m_RightMargin, y);
    if (m_ShowYScale) {
      std::string label = FormatInt(int(float(yDivisions - i) * yValueStep) + m_YMin);
      int ly = int(float(m_TopBaseMargin) + yStep * float(i) - float(dc.GetTextExtent(label).cy / 2));
      if (i == 0) ly += 2;
      if (i == yDivisions) ly -= 2;
      dc.TextOut(m_LeftBaseMargin, ly, label);
    }
  }
  if (m_ShowTitle) {
    gui::Size s = dc.GetTextExtent(m_Title);
    dc.TextOut(int(float(m_LeftMargin) + (xStep - float(s.cx)) / 2),
               int(float(m_TopBaseMargin) + (yStep - float(s.cy)) / 2), m_Title);
  }
  if (m_ShowXText) {
    gui::Size s = dc.GetTextExtent(m_XText);
    dc.TextOut(W - m_RightMargin - s.cx - 5, H - m_BottomMargin - s.cy - 5, m_XText);
  }
  dc.SelectFont(m_CaptionFont);
  if (m_ShowCaption) {
    gui::Size s = dc.GetTextExtent(m_Caption);
    dc.TextOut(W - s.cx - m_RightMargin - 5, m_TopBaseMargin + 5, m_Caption);
  }
}

void CTrendChartCtrl::CreatePlotSurface() {
  m_pPlotDC.reset();
  m_PlotBitmap.Release();
  if (!m_pBackDC) return;
  gui::Size size = m_BackBitmap.GetSize();
  if (!m_PlotBitmap.Create(size.cx, size.cy)) return;
  m_pPlotDC = std::make_unique<gui::CDC>(m_PlotBitmap);
  ClearPlot();
}

void CTrendChartCtrl::ClearPlot() {
  if (!m_pPlotDC || !m_pBackDC) return;
  gui::Size size = m_BackBitmap.GetSize();
  m_pPlotDC->BitBlt(0, 0, size.cx, size.cy, *m_pBackDC, 0, 0);
}

void CTrendChartCtrl::DrawSeries(float* values, int count) { DrawPolyline(values, count, m_LineColor); }

void CTrendChartCtrl::DrawPolyline(float* values, int count, gui::Color color) {
  const int n = count <= m_XDivisions ? count : m_XDivisions + 1;
  // A flat range or no intervals has no scale to draw with.
  if (n < 2 || !values || !m_pPlotDC || m_YMax == m_YMin || m_XDivisions <= 0) return;
  gui::Size size = m_PlotBitmap.GetSize();
  const int W = size.cx, H = size.cy;
  const float yScale = float(H - m_TopBaseMargin - m_BottomMargin) / float(m_YMax - m_YMin);
  const float xScale = float(W - m_RightMargin - m_LeftMargin) / float(m_XDivisions);
  float& newest = values[n - 1];
  newest = std::clamp(newest, float(m_YMin), float(m_YMax));
  const int bottom = H - m_BottomMargin;
  int level = bottom - PixelOffset(yScale * (newest - float(m_YMin)));
  std::vector<gui::Point> points;
  points.reserve(size_t(2 * n));
  for (int i = n - 1; i >= 0; --i) {
    int x = int(float(m_XDivisions - (n - 1 - i)) * xScale) + m_LeftMargin;
    int y = std::clamp(bottom - PixelOffset(yScale * (values[i] - float(m_YMin))), m_TopBaseMargin, bottom);
    if (y != level) {
      points.push_back({x, level});
      level = y;
    }
    points.push_back({x, y});
  }
  gui::CPen old = m_pPlotDC->SelectPen(gui::CPen::Solid(color));
  m_pPlotDC->Polyline(points);
  m_pPlotDC->SelectPen(old);
}

void CTrendChartCtrl::Paint(gui::CDC* dc) {
  if (!m_pPlotDC) return;
  gui::Rect client = GetClientRect();
  if (dc) {
    dc->BitBlt(0, 0, client.Width(), client.Height(), *m_pPlotDC, 0, 0);
  } else if (std::unique_ptr<gui::CDC> own = GetDC()) {
    own->BitBlt(0, 0, client.Width(), client.Height(), *m_pPlotDC, 0, 0);
  }
}

void CTrendChartCtrl::OnPaint(gui::CDC& dc) {
  if (!m_pPlotDC) dc.FillSolidRect(GetClientRect(), m_BackColor);  // not prepared yet
  Paint(&dc);
}
