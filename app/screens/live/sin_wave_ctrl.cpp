#include "screens/live/sin_wave_ctrl.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "screens/screen_pixels.h"
#include "ui/ui_resources.h"

namespace {

constexpr gui::Color kPlotColor = gui::Rgb(12, 14, 16);
constexpr gui::Color kFrequencyColor = gui::Rgb(200, 200, 200);
constexpr int kFontHeight = 20;

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Consecutive points in one pixel column become two: the lowest and the highest on screen,
// the larger y first.
class ColumnReducer {
 public:
  void Add(gui::Point p) {
    if (m_Count == 0) {
      m_A = p;
    } else if (!m_TwoPoints) {
      if (p.x == m_A.x) {
        m_TwoPoints = true;
        m_B = p.y > m_A.y ? m_A : p;
        if (p.y > m_A.y) m_A = p;
      } else {
        m_Points.push_back(m_A);
        m_A = p;
      }
    } else if (p.x == m_A.x) {
      if (p.y > m_A.y) m_A = p;
      else if (p.y < m_B.y) m_B = p;
    } else {
      m_TwoPoints = false;
      m_Points.push_back(m_A);
      m_Points.push_back(m_B);
      m_A = p;
    }
    ++m_Count;
  }
  std::vector<gui::Point> Finish() {
    if (m_Count > 0) m_Points.push_back(m_A);
    if (m_TwoPoints) m_Points.push_back(m_B);
    return std::move(m_Points);
  }

 private:
  std::vector<gui::Point> m_Points;
  gui::Point m_A, m_B;
  bool m_TwoPoints = false;
  int m_Count = 0;
};

}  // namespace

CSinWaveCtrl::CSinWaveCtrl() : m_pFont(CreateUIFont(kFontHeight, "", 400)) {}

CSinWaveCtrl::~CSinWaveCtrl() {
  FreeLayers();
  DeleteUIFont(m_pFont);
}

void CSinWaveCtrl::SetScale(float fullScale, int32_t step) {
  m_FullScale = fullScale;
  m_ScaleStep = fullScale < 2.0f * float(step) ? 1 : step;
}

void CSinWaveCtrl::Release() {
  FreeLayers();
  DeleteUIFont(m_pFont);
  m_pFont = nullptr;
}

void CSinWaveCtrl::FreeLayers() {
  m_pDrawDC.reset();
  m_pBackDC.reset();
  m_DrawBitmap.Release();
  m_BackBitmap.Release();
}

void CSinWaveCtrl::Redraw() {
  DrawBackground();
  const gui::Rect client = GetClientRect();
  m_pDrawDC.reset();
  m_DrawBitmap.Release();
  if (m_pBackDC && m_DrawBitmap.Create(client.Width(), client.Height())) {
    m_pDrawDC = std::make_unique<gui::CDC>(m_DrawBitmap);
    m_pDrawDC->BitBlt(0, 0, client.Width(), client.Height(), *m_pBackDC, 0, 0);
  }
  Invalidate(true);
}

void CSinWaveCtrl::DrawBackground() {
  const gui::Rect client = GetClientRect();
  const int w = client.Width(), h = client.Height();
  m_pBackDC.reset();
  m_BackBitmap.Release();
  if (!m_BackBitmap.Create(w, h)) return;
  m_pBackDC = std::make_unique<gui::CDC>(m_BackBitmap);
  gui::CDC& dc = *m_pBackDC;
  gui::CFont oldFont = m_pFont ? dc.SelectFont(*m_pFont) : dc.GetFont();
  dc.FillSolidRect(client, kPlotColor);

  const gui::Size labelSize = dc.GetTextExtent("-1000XX");
  m_PlotLeft = m_HMargin + labelSize.cx + 4;
  const float columnWidth = float(w - m_HMargin - m_PlotLeft) / float(std::max(m_Columns, 1));
  const float rowHeight = float(h - 2 * m_VMargin) / 6.0f;
  DrawGrid(dc, w, h, columnWidth, rowHeight);

  const gui::Color oldColor = dc.SetTextColor(m_MajorColor);
  const gui::BkMode oldMode = dc.SetBkMode(gui::BkMode::Transparent);
  if (m_ScaleShown) {
    const std::string text = Format("%0.2f", m_FullScale) + " " + m_Unit;
    dc.TextOut(m_PlotLeft + 4, h - m_VMargin - dc.GetTextExtent(text).cy - 5, text);
  }
  if (m_TitleShown) dc.TextOut(w - dc.GetTextExtent(m_Title).cx - m_HMargin - 2, m_VMargin + 2, m_Title);
  // Up to the next step, also from a multiple of it.
  const int step = std::max(m_ScaleStep, 1);
  m_FullScale = float(TruncToInt((m_FullScale + float(step)) / float(step)) * step);
  DrawLabels(dc, w, h, rowHeight, labelSize.cy);
  dc.SetTextColor(oldColor);
  dc.SetBkMode(oldMode);
  dc.SelectFont(oldFont);
}

void CSinWaveCtrl::DrawGrid(gui::CDC& dc, int w, int h, float columnWidth, float rowHeight) {
  const int right = w - m_HMargin, bottom = h - m_VMargin;
  auto line = [&dc](int x0, int y0, int x1, int y1) {
    dc.MoveTo(x0, y0);
    dc.LineTo(x1, y1);
  };
  gui::CPen oldPen = dc.SelectPen(gui::CPen::Dashed(m_MajorColor));
  for (int j = 0; j <= m_Columns; ++j) {
    const int x = ToPixel(float(m_PlotLeft) + float(j) * columnWidth);
    line(x, m_VMargin, x, bottom);
  }
  line(m_PlotLeft, h / 2, right, h / 2);
  dc.SelectPen(gui::CPen::Dashed(m_MinorColor));
  for (int i = 0; i < 3; ++i) {
    const int upper = ToPixel(float(m_VMargin) + float(i) * rowHeight);
    const int lower = ToPixel(rowHeight) * (i + 1) + h / 2;
    line(m_PlotLeft, upper, right, upper);
    line(m_PlotLeft, lower, right, lower);
  }
  for (int j = 0; j < m_Columns; ++j) {
    const int x = ToPixel(float(m_PlotLeft) + float(j) * columnWidth + columnWidth / 2.0f);
    line(x, m_VMargin, x, bottom);
  }
  dc.SelectPen(oldPen);
}

void CSinWaveCtrl::DrawLabels(gui::CDC& dc, int w, int h, float rowHeight, int labelHeight) {
  for (int j = 0; j <= 6; ++j) {
    const int k = 3 - j;
    const std::string text = std::to_string(TruncToInt(double(m_FullScale) * k / 3.0)) + m_Unit;
    const int top = ToPixel(rowHeight * float(j)) - (j == 6 ? 10 : j > 0 ? 3 : 0);
    gui::Rect box{0, top, m_PlotLeft - 4, top + labelHeight};
    dc.DrawText(text, &box, gui::DT_RIGHT);
  }
}

void CSinWaveCtrl::ClearWave() {
  if (!m_pDrawDC || !m_pBackDC) return;
  const gui::Size size = m_BackBitmap.GetSize();
  m_pDrawDC->BitBlt(0, 0, size.cx, size.cy, *m_pBackDC, 0, 0);
}

void CSinWaveCtrl::DrawWave(const float* samples, int32_t count, float rms, int32_t phase, int32_t decimals) {
  if (!samples || count < 2 || !m_pDrawDC) return;
  auto color = m_CurveColors.find(phase);
  if (color == m_CurveColors.end()) return;
  DrawCurve(samples, count, color->second);
  DrawTexts(rms, phase, decimals, color->second);
}

void CSinWaveCtrl::DrawCurve(const float* samples, int32_t count, gui::Color color) {
  const gui::Size size = m_DrawBitmap.GetSize();
  const float step = float(size.cx - m_HMargin - m_PlotLeft) / float(count - 1);
  const float factor = float(size.cy - 2 * m_VMargin) / (2.0f * m_FullScale);
  const float middle = float(size.cy) / 2.0f;
  const float limit = m_FullScale * m_ValueDivisor;
  ColumnReducer reducer;
  for (int32_t i = 0; i < count; ++i) {
    const float sample = std::clamp(samples[i], -limit, limit);
    reducer.Add(
        {ToPixel(float(m_PlotLeft) + float(i) * step), ToPixel(middle - sample / m_ValueDivisor * factor + 0.5f)});
  }
  gui::CDC& dc = *m_pDrawDC;
  gui::CPen oldPen = dc.SelectPen(gui::CPen::Solid(color, 1));
  dc.Polyline(reducer.Finish());
  dc.SelectPen(oldPen);
}

void CSinWaveCtrl::DrawTexts(float rms, int32_t phase, int32_t decimals, gui::Color color) {
  gui::CDC& dc = *m_pDrawDC;
  const gui::Size size = m_DrawBitmap.GetSize();
  gui::CFont oldFont = m_pFont ? dc.SelectFont(*m_pFont) : dc.GetFont();
  const gui::Color oldColor = dc.SetTextColor(color);
  dc.SetBkColor(kPlotColor);
  const int unitHeight = dc.GetTextExtent(m_Unit).cy;
  const int x = m_PlotLeft + 6;
  const int y = m_VMargin + 4 + (m_SeveralCurves ? (phase - 1) * unitHeight : 0);
  const std::string format = "%0." + std::to_string(std::clamp(decimals, 0, 9)) + "f";
  dc.TextOut(x, y, Format(format.c_str(), rms) + m_Unit);
  if (!m_SeveralCurves && m_Unit == "V")
    dc.TextOut(x, m_VMargin + 4 + unitHeight, Format("%0.2f%%", (rms - m_Nominal) * 100.0f / m_Nominal));
  if (m_FrequencyShown) {
    const std::string text = Format("Freq:%0.3fHz", m_Frequency);
    const int width = dc.GetTextExtent(text).cx + (m_TitleShown ? dc.GetTextExtent(m_Title).cx : 0);
    dc.SetTextColor(kFrequencyColor);
    dc.TextOut(size.cx - width - m_HMargin - 6, m_VMargin + 2, text);
  }
  dc.SetTextColor(oldColor);
  dc.SelectFont(oldFont);
}

void CSinWaveCtrl::ShowWave(gui::CDC* dc) {
  if (!m_pDrawDC) return;
  const gui::Size size = m_DrawBitmap.GetSize();
  if (dc) {
    dc->BitBlt(0, 0, size.cx, size.cy, *m_pDrawDC, 0, 0);
    return;
  }
  std::unique_ptr<gui::CDC> own = GetDC();
  own->BitBlt(0, 0, size.cx, size.cy, *m_pDrawDC, 0, 0);
}

void CSinWaveCtrl::OnPaint(gui::CDC& dc) {
  if (!m_pDrawDC) return;
  const gui::Rect client = GetClientRect();
  dc.BitBlt(0, 0, client.Width(), client.Height(), *m_pDrawDC, 0, 0);
}

bool CSinWaveCtrl::OnEraseBkgnd(gui::CDC& dc) {
  gui::CStatic::OnEraseBkgnd(dc);
  return false;
}

void CSinWaveCtrl::OnLButtonUp(gui::Point p) {
  gui::CWnd* page = GetParent();
  if (!page) return;
  const gui::Point at = page->ScreenToClient(ClientToScreen(p));
  page->SendMessage(gui::WM_LBUTTONUP, 0, gui::MakeLParam(at.x, at.y));
}
