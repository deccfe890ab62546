#include "screens/live/harm_bar_chart.h"

#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "screens/screen_pixels.h"
#include "ui/ui_resources.h"

using gui::CDC;
using gui::Color;
using gui::Rect;

namespace {

constexpr Color kBackground = gui::Rgb(12, 14, 16);
// Pixels kept free before the next order text.
constexpr int kOrderLabelGap = 2;
// Orders with a value label, in drawing order (records 1 to 4).
constexpr int32_t kLabelOrders[4] = {3, 5, 7, 9};

template <typename... Args>
std::string Format(const char* format, Args... args) {
  char text[160];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

// Restores the text colour, background colour and mode, pen, brush and font of a context.
class SavedDcState {
 public:
  explicit SavedDcState(CDC& dc)
      : m_dc(dc),
        m_text(dc.GetTextColor()),
        m_bk(dc.GetBkColor()),
        m_mode(dc.SetBkMode(gui::BkMode::Opaque)),
        m_pen(dc.GetPen()),
        m_brush(dc.GetBrush()),
        m_font(dc.GetFont()) {
    dc.SetBkMode(m_mode);
  }
  ~SavedDcState() {
    m_dc.SetTextColor(m_text);
    m_dc.SetBkColor(m_bk);
    m_dc.SetBkMode(m_mode);
    m_dc.SelectPen(m_pen);
    m_dc.SelectBrush(m_brush);
    m_dc.SelectFont(m_font);
  }
  SavedDcState(const SavedDcState&) = delete;
  SavedDcState& operator=(const SavedDcState&) = delete;

 private:
  CDC& m_dc;
  Color m_text, m_bk;
  gui::BkMode m_mode;
  gui::CPen m_pen;
  gui::CBrush m_brush;
  gui::CFont m_font;
};

void SelectFont(CDC& dc, const gui::CFont* font) {
  if (font) dc.SelectFont(*font);
}

}  // namespace

CHistogramCtrl::CHistogramCtrl() {
  for (int i = 1; i < 5; ++i) m_labelBox[i].order = kLabelOrders[i - 1];
  m_smallFont = CreateUIFont(UI_FONT_SMALL, gui::kUiFaceName, 400);
  m_largeFont = CreateUIFont(UI_FONT_LARGE, gui::kUiFaceName, 400);
}

CHistogramCtrl::~CHistogramCtrl() { ReleaseFonts(); }

void CHistogramCtrl::ReleaseFonts() {
  DeleteUIFont(m_smallFont);
  DeleteUIFont(m_largeFont);
  m_smallFont = m_largeFont = nullptr;
}

void CHistogramCtrl::ReleaseLayers() {
  m_drawDC.reset();
  m_drawBitmap.Release();
  m_backDC.reset();
  m_backBitmap.Release();
}

void CHistogramCtrl::OnDestroy() {
  ReleaseLayers();
  ReleaseFonts();
  gui::CStatic::OnDestroy();
}

void CHistogramCtrl::SetFrequency(float hz) { m_frequencyText = Format("f:%0.3fhz", double(hz)); }

Color CHistogramCtrl::SetBarColor(Color color) { return std::exchange(m_barColor, color); }

Color CHistogramCtrl::SetReadoutColor(Color color) { return std::exchange(m_readoutColor, color); }

int CHistogramCtrl::Geometry::Top(float v) const { return ToPixel(float(y0) - v * k); }

CHistogramCtrl::Geometry CHistogramCtrl::Measure() const {
  Geometry g{};
  Rect client = GetClientRect();
  g.W = client.Width();
  g.H = client.Height();
  g.A = m_axisX;
  g.M = m_margin;
  g.T = m_topMargin;
  g.B = m_bottomMargin;
  g.P = g.H - g.T - g.B;
  g.k = ((float(g.P) * 6.0f) / 7.0f) / 100.0f;
  g.S = float(g.W - g.A - g.M - 35) / 5.0f;
  g.w1 = g.S / 9.0f;
  g.w2 = (float(g.W - g.A - g.M) - g.S - 35.0f) / 40.0f;
  g.y0 = g.H - g.B;
  return g;
}

void CHistogramCtrl::Prepare() {
  DrawBackground();
  m_drawDC.reset();
  m_drawBitmap.Release();
  if (!m_backDC) return;
  gui::Size size = m_backBitmap.GetSize();
  if (!m_drawBitmap.Create(size.cx, size.cy)) return;
  m_drawDC = std::make_unique<CDC>(m_drawBitmap);
  RestoreBackground();
}

void CHistogramCtrl::RestoreBackground() {
  if (!m_drawDC || !m_backDC) return;
  gui::Size size = m_backBitmap.GetSize();
  m_drawDC->BitBlt(0, 0, size.cx, size.cy, *m_backDC, 0, 0);
}

void CHistogramCtrl::DrawBackground() {
  m_backDC.reset();
  m_backBitmap.Release();
  Rect client = GetClientRect();
  const int W = client.Width(), H = client.Height();
  if (!m_backBitmap.Create(W, H)) return;
  m_backDC = std::make_unique<CDC>(m_backBitmap);
  CDC& dc = *m_backDC;
  SavedDcState saved(dc);
  SelectFont(dc, m_smallFont);
  dc.FillSolidRect(client, kBackground);
  dc.SetTextColor(m_textColor);
  dc.SetBkMode(gui::BkMode::Transparent);

  const int M = m_margin, T = m_topMargin;
  if (m_showScale) {
    m_axisX = M + dc.GetTextExtent("100%").cx;
    int h = H - 2 * T;
    if (m_showOrders) h -= dc.GetTextExtent("THD").cy;
    dc.TextOut(M, T + h / 7, "100%");
    dc.TextOut(M, T + (4 * h) / 7, "50%");
    dc.TextOut(M, h - 5, "0");
  }
  if (m_showOrders) m_bottomMargin = T + dc.GetTextExtent("THD").cy;
  Geometry g = Measure();
  if (m_showOrders) DrawOrderAxis(dc, g);

  dc.SelectPen(gui::CPen::Dashed(m_textColor));
  dc.MoveTo(g.A, T);
  dc.LineTo(g.A, H - g.B);
  const float xStep = float(W - g.A - M - 35) / 5.0f;
  for (int i = 0; i <= 5; ++i) {
    int x = ToPixel(float(g.A + 35) + xStep * float(i));
    dc.MoveTo(x, T);
    dc.LineTo(x, H - g.B);
  }
  dc.SelectPen(gui::CPen::Dashed(m_gridColor));
  const float yStep = float(H - g.B - T) / 7.0f;
  for (int j = 0; j <= 7; ++j) {
    int y = ToPixel(float(T) + yStep * float(j));
    dc.MoveTo(g.A, y);
    dc.LineTo(W - M, y);
  }
  if (m_showTitle) dc.TextOut(W - M - dc.GetTextExtent(m_title).cx - 5, T + 3, m_title);
}

void CHistogramCtrl::DrawOrderAxis(CDC& dc, const Geometry& g) {
  std::vector<std::pair<int, std::string>> labels{{g.A + 10, "THD"}};
  for (int i = 0; i < 5; ++i)
    labels.emplace_back(ToPixel(float(g.A + 34) + 2.0f * g.w1 * float(i)), Format("%d", 2 * i + 1));
  for (int i = 0; i < 5; ++i)
    labels.emplace_back(g.A + 30 + ((g.W - g.A - 35 - g.M) * (i + 1)) / 5, Format("%d", 10 * (i + 1)));
  // A label wider than its place (up to a small gap before the next label, the last one up to
  // the edge) is drawn narrowed to it, so that neighbours stay apart.
  const gui::CFont font = dc.GetFont();
  for (size_t i = 0; i < labels.size(); ++i) {
    const auto& [x, text] = labels[i];
    const int end = i + 1 < labels.size() ? labels[i + 1].first - kOrderLabelGap : g.W;
    dc.SelectFont(gui::FitFont(font, text, end - x));
    dc.TextOut(x, g.H - g.B, text);
  }
  dc.SelectFont(font);
}

void CHistogramCtrl::DrawData(const float* percent, const float* angle, const float* value, float thd, float frequency,
                              int32_t current) {
  if (!m_drawDC) return;
  CDC& dc = *m_drawDC;
  Geometry g = Measure();
  DrawBars(dc, g, percent, thd);
  if (m_showFrequency) {
    SavedDcState saved(dc);
    SelectFont(dc, m_smallFont);
    dc.SetTextColor(m_readoutColor);
    dc.SetBkMode(gui::BkMode::Transparent);
    int titleWidth = m_showTitle ? dc.GetTextExtent(m_title).cx : 0;
    dc.TextOut(g.W - g.M - titleWidth - dc.GetTextExtent(m_frequencyText).cx - 10, g.T + 2, m_frequencyText);
  }
  DrawCursor(dc, g, percent, angle, value, thd, frequency, current);
}

void CHistogramCtrl::DrawBars(CDC& dc, const Geometry& g, const float* percent, float thd) {
  auto bar = [&](int left, int right, float v) { dc.FillSolidRect({left, g.Top(v), right, g.y0}, m_barColor); };
  bar(g.A + 15, g.A + 18, thd);
  for (int i = 0; i < 10; ++i)
    bar(ToPixel(float(g.A + 34) + g.w1 * float(i)), ToPixel(float(g.A + 37) + g.w1 * float(i)), percent[i]);
  for (int d = 1; d <= 4; ++d)
    for (int j = 0; j < 10; ++j)
      bar(ToPixel((float(g.A + 34) + g.w2 * float(j)) + float(d) * g.S),
          ToPixel((float(g.A + 37) + g.w2 * float(j)) + float(d) * g.S), percent[10 * d + j - 1]);
  bar(g.W - g.M - 2, g.W - g.M + 2, percent[kOrders - 1]);
}

std::string CHistogramCtrl::ReadoutText(const float* percent, const float* angle, const float* value, float thd,
                                        float frequency, int32_t current) const {
  const int c = m_labelBox[0].order;
  if (c == 0) {
    float odd = 0.0f, even = 0.0f;
    for (int e = 2; e <= 38; e += 2) odd += percent[e] * percent[e];
    for (int e = 1; e <= 39; e += 2) even += percent[e] * percent[e];
    return Format("THD:%0.2f%% TOHD:%0.2f%% TEHD:%0.2f%%", double(thd), double(std::sqrt(odd)),
                  double(std::sqrt(even)));
  }
  const char* format = current == 1 ? "[%d] HPer:%0.2f%% Harm:%0.3f%s Ang:%0.1f° Freq:%0.3fHz"
                                    : "[%d] HPer:%0.2f%% Harm:%0.2f%s Ang:%0.1f° Freq:%0.3fHz";
  const std::string& unit = current == 1 ? m_currentUnit : m_voltageUnit;
  return Format(format, c, double(percent[c - 1]), double(value[c - 1]), unit.c_str(), double(angle[c - 1]),
                double(frequency * float(c)));
}

void CHistogramCtrl::DrawCursor(CDC& dc, const Geometry& g, const float* percent, const float* angle,
                                const float* value, float thd, float frequency, int32_t current) {
  SavedDcState saved(dc);
  const int c = m_labelBox[0].order;
  std::string text = ReadoutText(percent, angle, value, thd, frequency, current);
  const float v = c == 0 ? thd : percent[c - 1];
  const int y = ToPixel(float(g.y0) - v * g.k - 1.0f);
  int x;
  if (c == 0) x = g.A + 16;
  else if (c <= 9) x = ToPixel(float(c - 1) * g.w1 + float(g.A + 35));
  else if (c <= 49) x = ToPixel(float(c - 10) * g.w2 + float(g.A + 35) + g.S);
  else x = g.W - g.M - 1;

  SelectFont(dc, m_largeFont);
  gui::Size ext = dc.GetTextExtent(text);
  Rect& box = m_labelBox[0].rect;
  box.left = g.A + (g.W - g.A - g.M - ext.cx) / 2;
  box.top = g.T;
  box.right = box.left + ext.cx + 3;
  box.bottom = g.T + g.P / 7;
  if (box.left < g.A) box = box.Offset(g.A + 3 - box.left, 0);
  else if (box.right > g.W - g.M) box = box.Offset(g.W - g.M - box.right, 0);

  if (m_showCursor) {
    dc.SelectPen(gui::CPen::Solid(m_readoutColor));
    dc.SelectBrush(gui::CBrush::Solid(m_barColor));
    dc.MoveTo(x, y);
    dc.LineTo(x, box.bottom);
    const int b = box.bottom;
    dc.Polygon({{x - 3, b + 3}, {x - 6, b + 6}, {x - 3, b + 9}});
    dc.Polygon({{x + 3, b + 3}, {x + 6, b + 6}, {x + 3, b + 9}});
  }
  dc.SetTextColor(m_readoutColor);
  dc.SetBkColor(kBackground);
  dc.SetBkMode(gui::BkMode::Opaque);
  Rect textRect = box;
  dc.DrawText(text, &textRect, gui::DT_CENTER);
  DrawValueLabels(dc, g, percent);
}

void CHistogramCtrl::DrawValueLabels(CDC& dc, const Geometry& g, const float* percent) {
  SelectFont(dc, m_smallFont);
  dc.SetTextColor(m_textColor);
  dc.SetBkMode(gui::BkMode::Transparent);
  dc.SelectPen(gui::CPen::Solid(m_textColor));
  const int c = m_labelBox[0].order;
  for (int i = 1; i < 5; ++i) {
    LabelBox& label = m_labelBox[i];
    const Rect& previous = m_labelBox[i - 1].rect;
    if (label.order == c) {
      label.rect = m_labelBox[0].rect;
      continue;
    }
    const float v = percent[label.order - 1];
    std::string text = Format("%0.2f", double(v));
    const int y = g.Top(v) - 1;
    const int x = ToPixel(float(label.order - 1) * g.w1 + float(g.A + 35));
    gui::Size ext = dc.GetTextExtent(text);
    Rect& box = label.rect;
    box.left = x - ext.cx / 2;
    box.top = y - 5 - ext.cy;
    box.right = box.left + ext.cx + 3;
    box.bottom = box.top + ext.cy;
    if (previous.Contains({box.left, box.top})) box = box.Offset(0, previous.bottom + 5 - box.top);
    else if (previous.Contains({box.left, box.bottom})) box = box.Offset(0, previous.top - ext.cy - 5 - box.top);
    if (y < box.bottom) box = box.Offset(0, previous.top - ext.cy - 5 - box.top);
    dc.MoveTo(x, y);
    dc.LineTo(x, box.bottom);
    dc.TextOut(box.left, box.top, text);
  }
}

void CHistogramCtrl::Paint(CDC* dc) {
  if (!m_drawDC) return;
  gui::Size size = m_drawBitmap.GetSize();
  if (dc) {
    dc->BitBlt(0, 0, size.cx, size.cy, *m_drawDC, 0, 0);
    return;
  }
  if (!IsWindow()) return;
  std::unique_ptr<CDC> own = GetDC();
  if (own) own->BitBlt(0, 0, size.cx, size.cy, *m_drawDC, 0, 0);
}

void CHistogramCtrl::OnPaint(CDC& dc) {
  if (!m_drawDC) return;
  Rect client = GetClientRect();
  dc.BitBlt(0, 0, client.Width(), client.Height(), *m_drawDC, 0, 0);
}
