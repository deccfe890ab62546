#include "screens/live/day_statistics_ctrl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "screens/screen_pixels.h"
#include "ui/ui_resources.h"

using gui::CDC;
using gui::Rect;

namespace {

constexpr gui::Color kBackground = gui::Rgb(12, 14, 16);
constexpr int kFontHeight = 20;

std::string ScaleText(float value) {
  char text[64];
  std::snprintf(text, sizeof text, "%0.1f", value);
  return text;
}

}  // namespace

CDayStatisticsCtrl::CDayStatisticsCtrl() = default;

CDayStatisticsCtrl::~CDayStatisticsCtrl() { ReleaseFonts(); }

void CDayStatisticsCtrl::ReleaseFonts() {
  DeleteUIFont(m_AxisFont);
  DeleteUIFont(m_TitleFont);
  m_AxisFont = m_TitleFont = nullptr;
}

void CDayStatisticsCtrl::ReleasePictures() {
  m_WorkDC.reset();
  m_WorkBitmap.Release();
  m_GridDC.reset();
  m_GridBitmap.Release();
}

void CDayStatisticsCtrl::Init() {
  ReleaseFonts();
  m_AxisFont = CreateUIFont(kFontHeight, gui::kUiFaceName, 400);
  m_TitleFont = CreateUIFont(kFontHeight, gui::kUiFaceName, 400);
  ReleasePictures();
  m_GridColor = gui::Rgb(87, 87, 87);
  m_TextColor = gui::Rgb(200, 200, 200);
}

void CDayStatisticsCtrl::Redraw() {
  const Rect client = GetClientRect();
  const int width = client.Width(), height = client.Height();
  ReleasePictures();
  if (!m_GridBitmap.Create(std::max(1, width), std::max(1, height))) return;
  m_GridDC = std::make_unique<CDC>(m_GridBitmap);
  CDC& dc = *m_GridDC;
  if (m_TitleFont) dc.SelectFont(*m_TitleFont);
  m_TopMargin = std::max(dc.GetTextExtent(m_Title).cy, dc.GetTextExtent(m_Unit).cy);
  dc.FillSolidRect(client, kBackground);
  if (m_AxisFont) dc.SelectFont(*m_AxisFont);
  m_LeftMargin = std::max({4, dc.GetTextExtent(ScaleText(m_Max)).cx, dc.GetTextExtent(ScaleText(m_Min)).cx});
  m_BottomMargin = std::max(4, dc.GetTextExtent("0123456789").cy);
  dc.SelectPen(gui::CPen::Dashed(m_GridColor));
  dc.SetBkMode(gui::BkMode::Transparent);
  dc.SetTextColor(m_TextColor);
  Rect unitBox{10, 0, width, m_TopMargin};
  dc.DrawText(m_Unit, &unitBox, gui::DT_LEFT | gui::DT_VCENTER | gui::DT_SINGLELINE);
  DrawValueAxis(dc, width, height);
  DrawHourAxis(dc, width, height);
  if (m_TitleFont) dc.SelectFont(*m_TitleFont);
  dc.SetTextColor(m_TextColor);
  Rect titleBox{0, 0, width, m_TopMargin};
  dc.DrawText(m_Title, &titleBox, gui::DT_CENTER | gui::DT_VCENTER | gui::DT_SINGLELINE);
  if (!m_WorkBitmap.Create(std::max(1, width), std::max(1, height))) return;
  m_WorkDC = std::make_unique<CDC>(m_WorkBitmap);
  ClearPlot();
}

void CDayStatisticsCtrl::DrawValueAxis(CDC& dc, int width, int height) {
  const int n = m_Divisions > 0 ? m_Divisions : 1;
  const float valueStep = (m_Max - m_Min) / static_cast<float>(n);
  const float pixelStep = static_cast<float>(height - m_TopMargin - m_BottomMargin) / static_cast<float>(n);
  dc.SetTextColor(m_GridColor);
  for (int i = 0; i <= n; ++i) {
    const float y = static_cast<float>(m_TopMargin) + static_cast<float>(i) * pixelStep;
    Rect box{0, ToPixel(y), m_LeftMargin, ToPixel(y + pixelStep)};
    dc.DrawText(ScaleText(m_Max - static_cast<float>(i) * valueStep), &box, gui::DT_RIGHT | gui::DT_SINGLELINE);
    dc.MoveTo(m_LeftMargin, ToPixel(y));
    dc.LineTo(width - m_RightMargin, ToPixel(y));
  }
}

void CDayStatisticsCtrl::DrawHourAxis(CDC& dc, int width, int height) {
  m_PixelsPerHour = static_cast<float>(width - m_LeftMargin - m_RightMargin) / 24.0f;
  auto x = [&](int hour) { return ToPixel(m_LeftMargin + hour * m_PixelsPerHour); };
  for (int hour = 0; hour <= 24; hour += 2) {
    dc.MoveTo(x(hour), m_TopMargin);
    dc.LineTo(x(hour), height - m_BottomMargin);
    if (hour == 0) continue;
    char label[8];
    std::snprintf(label, sizeof label, "%d", hour);
    Rect box{x(hour - 1), height - m_BottomMargin, x(hour), height};
    dc.DrawText(label, &box, gui::DT_RIGHT | gui::DT_SINGLELINE);
  }
}

void CDayStatisticsCtrl::ClearPlot() {
  if (!m_WorkDC || !m_GridDC) return;
  const gui::Size size = m_GridBitmap.GetSize();
  m_WorkDC->BitBlt(0, 0, size.cx, size.cy, *m_GridDC, 0, 0);
}

void CDayStatisticsCtrl::Plot(const SYSTEMTIME* times, float* values, int count, gui::Color color) {
  if (std::fabs(m_Max - m_Min) < 0.1f) m_Max += 10.0f;
  if (!m_WorkDC || count < 1) return;
  const int height = m_WorkBitmap.GetSize().cy;
  const float scale = static_cast<float>(height - m_TopMargin - m_BottomMargin) / (m_Max - m_Min);
  const int baseline = height - m_BottomMargin;
  std::vector<gui::Point> points(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    values[i] = std::clamp(values[i], m_Min, m_Max);
    const float x = static_cast<float>(m_LeftMargin) + times[i].wHour * m_PixelsPerHour +
                    times[i].wMinute * m_PixelsPerHour / 60.0f;
    points[i] = {ToPixel(x), baseline - ToPixel(scale * (values[i] - m_Min))};
  }
  CDC& dc = *m_WorkDC;
  if (m_DrawMode == kLineMode && count > 1) {
    dc.SelectPen(gui::CPen::Solid(color));
    dc.Polyline(points);
    return;
  }
  for (const gui::Point& p : points) dc.SetPixel(p.x, p.y, color);
}

void CDayStatisticsCtrl::Present(CDC* dc) {
  if (!m_WorkDC) return;
  const gui::Size size = m_WorkBitmap.GetSize();
  if (dc) {
    dc->BitBlt(0, 0, size.cx, size.cy, *m_WorkDC, 0, 0);
    return;
  }
  if (std::unique_ptr<CDC> own = GetDC()) own->BitBlt(0, 0, size.cx, size.cy, *m_WorkDC, 0, 0);
}

void CDayStatisticsCtrl::OnPaint(CDC& dc) { Present(&dc); }

void CDayStatisticsCtrl::OnDestroy() {
  ReleasePictures();
  ReleaseFonts();
  gui::CStatic::OnDestroy();
}
