#include "screens/live/show_wave.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "ce/text.h"
#include "screens/screen_pixels.h"
#include "ui/ui_resources.h"

namespace {

constexpr gui::Color kBackColor = gui::Rgb(12, 14, 16);
// Background of the grid layer: it fills the gaps of the dashed lines.
constexpr gui::Color kGapColor = gui::Rgb(1, 0, 0);
constexpr gui::Color kTitleColor = gui::Rgb(153, 153, 153);
constexpr gui::Color kCaptionColor = gui::Rgb(0, 0, 255);

bool RangeUsable(float lo, float hi) { return std::isfinite(lo) && std::isfinite(hi) && hi > lo; }

// Pixels between marks `step` axis units apart over `pixels`; 0 when nothing can be marked.
double MarkSpacing(int pixels, float lo, float hi, float step) {
  if (pixels <= 0 || !RangeUsable(lo, hi) || !(step > 0.0f) || !std::isfinite(step)) return 0.0;
  double spacing = pixels / ((static_cast<double>(hi) - lo) / step);
  // Marks closer than a pixel would only paint over each other.
  return spacing >= 1.0 ? spacing : 0.0;
}

std::string Format(const char* format, double value, const std::string& unit) {
  char text[64];
  std::snprintf(text, sizeof text, format, value, unit.c_str());
  return text;
}

// Draws the polyline segment by segment; a segment reaching further than kFar pixels is cut to
// that box first, so a far-off value neither walks billions of pixels nor overflows.
constexpr double kFar = 16384.0;

bool ClipSegment(double& x0, double& y0, double& x1, double& y1) {
  double t0 = 0.0, t1 = 1.0;
  const double dx = x1 - x0, dy = y1 - y0;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x0 + kFar, kFar - x0, y0 + kFar, kFar - y0};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0.0) {
      if (q[i] < 0.0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0.0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  const double sx = x0, sy = y0;
  x0 = sx + t0 * dx, y0 = sy + t0 * dy;
  x1 = sx + t1 * dx, y1 = sy + t1 * dy;
  return true;
}

void DrawPolyline(gui::CDC& dc, const std::vector<gui::Point>& points) {
  auto near = [](const gui::Point& p) { return std::abs(double(p.x)) <= kFar && std::abs(double(p.y)) <= kFar; };
  if (std::all_of(points.begin(), points.end(), near)) {
    dc.Polyline(points);
    return;
  }
  for (size_t i = 1; i < points.size(); ++i) {
    double x0 = points[i - 1].x, y0 = points[i - 1].y, x1 = points[i].x, y1 = points[i].y;
    if (!ClipSegment(x0, y0, x1, y1)) continue;
    dc.MoveTo(static_cast<int>(std::lround(x0)), static_cast<int>(std::lround(y0)));
    dc.LineTo(static_cast<int>(std::lround(x1)), static_cast<int>(std::lround(y1)));
  }
}

bool MakeLayer(gui::CDC& layer, gui::CBitmap& bitmap, int width, int height) {
  bitmap = gui::CBitmap();
  if (width <= 0 || height <= 0 || !bitmap.Create(width, height)) {
    bitmap = gui::CBitmap();
    layer.SelectBitmap(bitmap);
    return false;
  }
  layer.SelectBitmap(bitmap);
  return true;
}

}  // namespace

CShowWave::CShowWave() = default;

CShowWave::~CShowWave() { ReleaseLayers(); }

int CShowWave::OnCreate() { return gui::CStatic::OnCreate(); }

void CShowWave::OnSize(int cx, int cy) {
  gui::CStatic::OnSize(cx, cy);
  ComputeLayout();
  RebuildLayers();
}

void CShowWave::OnDestroy() {
  ReleaseLayers();
  gui::CStatic::OnDestroy();
}

void CShowWave::ReleaseLayers() {
  for (gui::CDC* layer : {&m_WindowLayer, &m_GridLayer, &m_CurveLayer}) layer->SelectBitmap(gui::CBitmap());
  m_WindowBitmap = gui::CBitmap();
  m_GridBitmap = gui::CBitmap();
  m_CurveBitmap = gui::CBitmap();
}

void CShowWave::ComputeLayout() {
  m_ClientRect = GetClientRect();
  m_Width = m_ClientRect.Width();
  m_Height = m_ClientRect.Height();
  m_PlotLeft = m_ClientRect.left + 40;
  m_PlotRight = m_ClientRect.right - 10;
  m_PlotTop = m_ClientRect.top + (m_TitleShown ? 20 : 10);
  m_PlotBottom = m_ClientRect.bottom - (m_CaptionShown ? 30 : 10);
}

void CShowWave::RebuildLayers() {
  DrawWindowLayer();
  DrawGridLayer();
  BuildCurveLayer();
}

int CShowWave::SetAxes(float xMin, float xMax, float xGridStep, float xLabelStep, float yMin, float yMax,
                       float yGridStep, float yLabelStep, int xLabelsShown, int yLabelsShown, const char* xUnit,
                       const char* yUnit) {
  m_XMin = xMin;
  m_XMax = xMax;
  m_XGridStep = xGridStep;
  m_XLabelStep = xLabelStep;
  m_YMin = yMin;
  m_YMax = yMax;
  m_YGridStep = yGridStep;
  m_YLabelStep = yLabelStep;
  m_XLabelsShown = xLabelsShown;
  m_YLabelsShown = yLabelsShown;
  if (xUnit) m_XUnit = ce::CutToUtf16Units(xUnit, kMaxUnitUnits);
  if (yUnit) m_YUnit = ce::CutToUtf16Units(yUnit, kMaxUnitUnits);
  m_Zoom = 1.0f;
  ComputeLayout();
  RebuildLayers();
  Invalidate(true);
  m_LayoutPending = 0;
  return 1;
}

void CShowWave::SetTitle(const std::string& text) {
  m_Title = ce::CutToUtf16Units(text, kMaxTextUnits);
  m_TitleShown = 1;
  if (!m_LayoutPending) DrawWindowLayer();
}

void CShowWave::SetCaption(const std::string& text) {
  m_Caption = ce::CutToUtf16Units(text, kMaxTextUnits);
  m_CaptionShown = 1;
  if (!m_LayoutPending) DrawWindowLayer();
}

void CShowWave::SetCornerText(const std::string& text) {
  m_CornerText = ce::CutToUtf16Units(text, kMaxTextUnits);
  m_CornerShown = 1;
  if (!m_LayoutPending) DrawWindowLayer();
}

void CShowWave::Reposition(int x, int y, int width, int height, bool repaint) {
  MoveWindow({x, y, x + width, y + height}, repaint);
  ComputeLayout();
  RebuildLayers();
}

void CShowWave::Reposition(const gui::Rect& rect, bool repaint) {
  Reposition(rect.left, rect.top, rect.Width(), rect.Height(), repaint);
}

void CShowWave::DrawWindowLayer() {
  if (!MakeLayer(m_WindowLayer, m_WindowBitmap, m_Width, m_Height)) return;
  gui::CDC& dc = m_WindowLayer;
  dc.FillSolidRect({0, 0, m_Width, m_Height}, kBackColor);
  gui::CFont* labelFont = CreateUIFont(12, "", 400);
  gui::CFont* titleFont = CreateUIFont(18, "", 400);
  gui::CFont* captionFont = CreateUIFont(16, "", 400);
  dc.SetBkMode(gui::BkMode::Transparent);
  if (labelFont) {
    dc.SelectFont(*labelFont);
    dc.SetTextColor(m_LabelColor);
    if (m_YLabelsShown) DrawYLabels(dc);
    if (m_XLabelsShown) DrawXLabels(dc);
  }
  if (captionFont) {
    dc.SelectFont(*captionFont);
    dc.SetTextColor(kCaptionColor);
    if (m_CaptionShown) {
      gui::Rect r{0, m_Height - 20, m_Width, m_Height};
      dc.DrawText(m_Caption, &r, gui::DT_CENTER | gui::DT_VCENTER | gui::DT_SINGLELINE);
    }
    if (m_CornerShown) {
      gui::Rect r{10, 2, m_Width / 4, 20};
      dc.DrawText(m_CornerText, &r, gui::DT_LEFT | gui::DT_SINGLELINE);
    }
  }
  if (titleFont && m_TitleShown) {
    dc.SelectFont(*titleFont);
    dc.SetTextColor(kTitleColor);
    gui::Rect r{0, 0, m_Width, 20};
    dc.DrawText(m_Title, &r, gui::DT_CENTER | gui::DT_VCENTER | gui::DT_SINGLELINE);
  }
  dc.SelectFont(gui::CFont());
  DeleteUIFont(labelFont);
  DeleteUIFont(titleFont);
  DeleteUIFont(captionFont);
}

// Magnitudes from y max downwards, one per label step; values from 10000 on in thousands.
void CShowWave::DrawYLabels(gui::CDC& dc) {
  const double spacing = MarkSpacing(PlotHeight(), m_YMin, m_YMax, m_YLabelStep);
  if (spacing <= 0.0) return;
  float value = m_YMax;
  for (int k = 0; k * spacing <= PlotHeight() + 0.1; ++k) {
    float a = std::fabs(value);
    if (a < 0.1f) a = 0.0f;
    std::string text = a < 10000.0f ? Format("%0.1f%s", a, m_YUnit) : Format("%0.1fk%s", a / 1000.0, m_YUnit);
    int r = ToPixel(static_cast<float>(k * spacing + 0.5));
    gui::Rect rect{m_PlotLeft - 40, m_PlotTop + r - 5, m_PlotLeft - 10, m_PlotTop + r + 5};
    dc.DrawText(text, &rect, gui::DT_RIGHT | gui::DT_VCENTER | gui::DT_SINGLELINE | gui::DT_NOCLIP);
    value -= m_YLabelStep;
  }
}

// "1" at the origin (shifted right by a fifth of the spacing), then x min + k label steps.
void CShowWave::DrawXLabels(gui::CDC& dc) {
  const double spacing = MarkSpacing(PlotWidth(), m_XMin, m_XMax, m_XLabelStep);
  if (spacing <= 0.0) return;
  float value = m_XMin;
  for (int k = 0; k * spacing <= PlotWidth() + 0.1; ++k) {
    const double x = k * spacing;
    std::string text = Format("%0.0f%s", k == 0 ? 1.0 : value, m_XUnit);
    int centre = m_PlotLeft + ToPixel(static_cast<float>(k == 0 ? x + spacing / 5.0 + 0.5 : x + 0.5));
    gui::Rect rect{centre - 10, m_PlotBottom, centre + 10, m_PlotBottom + 10};
    dc.DrawText(text, &rect, gui::DT_CENTER | gui::DT_SINGLELINE | gui::DT_NOCLIP);
    value += m_XLabelStep;
  }
}

void CShowWave::DrawGridLayer() {
  const int w = PlotWidth();
  const int h = PlotHeight();
  if (!MakeLayer(m_GridLayer, m_GridBitmap, w, h)) return;
  gui::CDC& dc = m_GridLayer;
  dc.FillSolidRect({0, 0, w, h}, kBackColor);
  dc.SetBkColor(kGapColor);
  dc.SetBkMode(gui::BkMode::Opaque);
  dc.SelectPen(gui::CPen::Dashed(m_GridColor));
  dc.Polyline({{0, 0}, {w - 1, 0}, {w - 1, h - 1}, {0, h - 1}, {0, 0}});
  const double spacing = MarkSpacing(h, m_YMin, m_YMax, m_YGridStep);
  if (spacing > 0.0) {
    for (int k = 1; k * spacing < h; ++k) {
      int y = ToPixel(static_cast<float>(k * spacing + 0.5));
      dc.MoveTo(1, y);
      dc.LineTo(w - 1, y);
    }
  }
  dc.SelectPen(gui::CPen());
}

void CShowWave::BuildCurveLayer() {
  const int w = PlotWidth();
  const int h = PlotHeight();
  if (!MakeLayer(m_CurveLayer, m_CurveBitmap, w, h)) return;
  m_CurveLayer.BitBlt(0, 0, w, h, m_GridLayer, 0, 0);
}

void CShowWave::ClearCurves() {
  if (m_CurveBitmap.IsNull()) return;
  m_CurveLayer.BitBlt(0, 0, PlotWidth(), PlotHeight(), m_GridLayer, 0, 0);
}

void CShowWave::ShowCurves(gui::CDC& dc) {
  if (m_CurveBitmap.IsNull()) return;
  dc.BitBlt(m_PlotLeft, m_PlotTop, PlotWidth(), PlotHeight(), m_CurveLayer, 0, 0);
}

void CShowWave::OnPaint(gui::CDC& dc) {
  if (m_LayoutPending) {
    ComputeLayout();
    RebuildLayers();
    m_LayoutPending = 0;
  }
  if (m_WindowBitmap.IsNull()) return;
  if (!m_CurveBitmap.IsNull()) {
    m_WindowLayer.BitBlt(m_PlotLeft, m_PlotTop, PlotWidth(), PlotHeight(), m_GridLayer, 0, 0);
    m_WindowLayer.BitBlt(m_PlotLeft, m_PlotTop, PlotWidth(), PlotHeight(), m_CurveLayer, 0, 0);
  }
  dc.BitBlt(0, 0, m_Width, m_Height, m_WindowLayer, 0, 0);
}

bool CShowWave::CanPlot() const {
  return !m_CurveBitmap.IsNull() && RangeUsable(m_XMin, m_XMax) && RangeUsable(m_YMin, m_YMax);
}

int CShowWave::DrawCurve(const float* samples, int count) { return DrawCurve(samples, count, m_CurveColor); }

int CShowWave::DrawCurve(const float* samples, int count, gui::Color color) {
  return DrawCurveInRange(samples, count, m_XMin * m_Zoom, m_XMax * m_Zoom, color);
}

int CShowWave::DrawCurveInRange(const float* samples, int count, float xFrom, float xTo, gui::Color color) {
  if (!samples || count < 2 || !CanPlot()) return 0;
  const float w = static_cast<float>(PlotWidth() - 1);
  const float h = static_cast<float>(PlotHeight() - 1);
  const float xRange = m_XMax - m_XMin;
  const int x0 = ToPixel(w * (xFrom - m_XMin) / xRange);
  const int span = ToPixel(w * (xTo - xFrom) / xRange);
  const float step = static_cast<float>(span) / static_cast<float>(count - 1);
  const float factor = h / (m_YMax - m_YMin);

  // Points of one pixel column are reduced to the first one kept (A) and the other extreme (B).
  std::vector<gui::Point> points;
  gui::Point a{};
  gui::Point b{};
  bool two = false;
  for (int i = 0; i < count; ++i) {
    gui::Point p{ToPixel(static_cast<float>(i) * step + 0.5f) + x0, ToPixel((m_YMax - samples[i]) * factor + 0.5f)};
    if (i == 0) {
      a = p;
    } else if (!two) {
      if (p.x == a.x) {
        two = true;
        b = p.y > a.y ? a : p;
        if (p.y > a.y) a = p;
      } else {
        points.push_back(a);
        a = p;
      }
    } else if (p.x == a.x) {
      if (p.y > a.y) a = p;
      else if (p.y < b.y) b = p;
    } else {
      two = false;
      points.push_back(a);
      points.push_back(b);
      a = p;
    }
  }
  points.push_back(a);
  if (two) points.push_back(b);
  m_CurveLayer.SelectPen(gui::CPen::Solid(color));
  DrawPolyline(m_CurveLayer, points);
  m_CurveLayer.SelectPen(gui::CPen());
  return 0;
}

int CShowWave::DrawBars(const float* samples, int count) { return DrawBars(samples, count, m_CurveColor); }

int CShowWave::DrawBars(const float* samples, int count, gui::Color color) {
  if (!samples || count < 2 || !CanPlot()) return 0;
  const float w = static_cast<float>(PlotWidth());
  const float h = static_cast<float>(PlotHeight());
  const float xRange = m_XMax - m_XMin;
  const int x0 = ToPixel(w * (m_XMin * m_Zoom - m_XMin) / xRange);
  const int span = ToPixel(w * (m_XMax * m_Zoom - m_XMin * m_Zoom) / xRange);
  const float step = static_cast<float>(span) / static_cast<float>(count - 1);
  const float factor = (h - 1.0f) / (m_YMax - m_YMin);
  const int bottom = PlotHeight() - 1;
  m_CurveLayer.SelectPen(gui::CPen::Solid(color, 3));
  for (int i = 0; i < count; ++i) {
    int x = ToPixel(static_cast<float>(i) * step + 0.5f) + x0;
    // Bars end at the bottom edge; a bar above the top is cut just outside the layer.
    int y = std::clamp(ToPixel((m_YMax - samples[i]) * factor + 0.5f), -2, bottom);
    m_CurveLayer.MoveTo(x, bottom);
    m_CurveLayer.LineTo(x, y);
  }
  m_CurveLayer.SelectPen(gui::CPen());
  return 0;
}

int CShowWave::SetZoom(float factor) {
  if (!(factor > 0.0f)) return 0;
  if (m_Zoom == 1.0f) {
    m_SavedX[0] = m_XMin, m_SavedX[1] = m_XMax, m_SavedX[2] = m_XGridStep, m_SavedX[3] = m_XLabelStep;
    m_SavedY[0] = m_YMin, m_SavedY[1] = m_YMax, m_SavedY[2] = m_YGridStep, m_SavedY[3] = m_YLabelStep;
  }
  if (factor == 1.0f) {
    m_XMin = m_SavedX[0], m_XMax = m_SavedX[1], m_XGridStep = m_SavedX[2], m_XLabelStep = m_SavedX[3];
    m_YMin = m_SavedY[0], m_YMax = m_SavedY[1], m_YGridStep = m_SavedY[2], m_YLabelStep = m_SavedY[3];
  } else {
    m_YMin = m_SavedY[0] / factor, m_YMax = m_SavedY[1] / factor;
    m_YGridStep = m_SavedY[2] / factor, m_YLabelStep = m_SavedY[3] / factor;
  }
  m_Zoom = factor;
  RebuildLayers();
  Invalidate(true);
  return 1;
}

void CShowWave::FitToGrid() {
  if (m_XGridStep == 0.0f) m_XGridStep = 1.0f;
  if (m_YGridStep == 0.0f) m_YGridStep = 1.0f;
  // Steps that exceed the range (or point the wrong way) leave that size as it is.
  auto grow = [](int pixels, float range, float step) {
    const int n = TruncToInt(range / step);
    if (n <= 0 || pixels <= 0 || pixels % n == 0) return 0;
    return n - pixels % n;
  };
  const gui::Rect at = GetRectInParent();
  const int width = at.Width() + grow(PlotWidth(), m_XMax - m_XMin, m_XGridStep);
  const int height = at.Height() + grow(PlotHeight(), m_YMax - m_YMin, m_YGridStep);
  Reposition(at.left, at.top, width, height, true);
}
