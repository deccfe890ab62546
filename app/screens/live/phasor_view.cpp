#include "screens/live/phasor_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "foundation/module_paths.h"
#include "screens/screen_pixels.h"
#include "ui/ui_resources.h"

namespace {

constexpr gui::Color kGapColor = gui::Rgb(1, 0, 0);
constexpr gui::Color kReferenceColor = gui::Rgb(153, 153, 153);
constexpr double kPi = 3.141592653589793;
constexpr int kLabelWidth = 25, kLabelHeight = 16;

// A label's zone: the points from which a label would overlap the rectangle `q` (grown by
// `grow` up and left). An empty rectangle has none.
bool InZone(gui::Point p, const gui::Rect& q, int grow) {
  if (q.Width() == 0) return false;
  const int w = q.Width(), h = q.Height();
  return p.x >= q.left - w - grow && p.x < q.right && p.y >= q.top - h - grow && p.y < q.bottom;
}

// `visible` (client coordinates of `wnd`) less the shown siblings above `wnd`: the page's
// captions overlap the diagram's bottom rows and stay on top of it.
std::vector<gui::Rect> UncoveredParts(const gui::CWnd& wnd, std::vector<gui::Rect> visible) {
  const gui::CWnd* parent = wnd.GetParent();
  if (!parent) return visible;
  const std::vector<gui::CWnd*>& siblings = parent->GetChildren();
  auto self = std::find(siblings.begin(), siblings.end(), &wnd);
  const gui::Rect own = wnd.GetRectInParent();
  for (auto it = self == siblings.end() ? self : self + 1; it != siblings.end(); ++it) {
    if (!(*it)->IsShown()) continue;
    const gui::Rect cover = (*it)->GetRectInParent().Offset(-own.left, -own.top);
    std::vector<gui::Rect> left;
    for (const gui::Rect& r : visible) {
      const gui::Rect c = r.Intersect(cover);
      if (c.IsEmpty()) {
        left.push_back(r);
        continue;
      }
      const gui::Rect pieces[] = {{r.left, r.top, r.right, c.top},
                                  {r.left, c.bottom, r.right, r.bottom},
                                  {r.left, c.top, c.left, c.bottom},
                                  {c.right, c.top, r.right, c.bottom}};
      for (const gui::Rect& p : pieces)
        if (!p.IsEmpty()) left.push_back(p);
    }
    visible = std::move(left);
  }
  return visible;
}

}  // namespace

CPhasorView::CPhasorView() : m_pFont(CreateUIFont(20, "", 400)) {}

CPhasorView::~CPhasorView() {
  m_pFrameDC.reset();
  m_pBackDC.reset();
  DeleteUIFont(m_pFont);
}

int32_t CPhasorView::SetPhaseColor(gui::Color color, int32_t index) {
  if (index < 0 || index >= kVectors) return 0;
  m_Colors[size_t(index)] = color;
  return 1;
}

int32_t CPhasorView::SetPhaseLabel(const std::string& label, int32_t index) {
  if (index < 0 || index >= kVectors) return 0;
  m_Labels[size_t(index)] = label;
  return m_Labels[size_t(index)] == label ? 1 : 0;
}

void CPhasorView::Layout() {
  m_ClientRect = GetClientRect();
  m_ClientWidth = m_ClientRect.Width();
  m_ClientHeight = m_ClientRect.Height();
  const int d = m_ValueLabels ? m_ClientWidth / 6 : m_ClientWidth / 9;
  m_CircleBox = m_ClientRect.Inflate(-d, -d);
  if (!m_BackgroundPending) return;
  DrawBackground();
  if (!m_pFrameDC && m_FrameBitmap.Create(m_ClientWidth, m_ClientHeight))
    m_pFrameDC = std::make_unique<gui::CDC>(m_FrameBitmap);
  m_BackgroundPending = 0;
}

void CPhasorView::DrawBackground() {
  if (!m_pBackDC) {
    if (!m_BackBitmap.Create(m_ClientWidth, m_ClientHeight)) return;
    m_pBackDC = std::make_unique<gui::CDC>(m_BackBitmap);
  }
  gui::CDC& dc = *m_pBackDC;
  dc.FillSolidRect(m_ClientRect, m_BackColor);
  dc.SelectBrush(gui::CBrush::Solid(m_BackColor));
  dc.SelectPen(gui::CPen::Solid(m_GridColor, 2));
  dc.Ellipse(m_CircleBox);
  const int s = m_ClientWidth / 10;
  dc.SelectPen(gui::CPen::Solid(m_GridColor, 1));
  for (int k = 1; k <= 3; ++k) dc.Ellipse(m_CircleBox.Inflate(-k * s, -k * s));

  const int w = m_CircleBox.Width(), h = m_CircleBox.Height();
  const int cx = m_CircleBox.left + w / 2, cy = m_CircleBox.top + h / 2;
  const int r = w / 2;
  const int p = ToPixel(float(r) * 0.5f), q = ToPixel(float(r) * 0.866f);
  dc.SelectPen(gui::CPen::Dashed(m_GridColor));
  dc.SetBkColor(kGapColor);  // the gaps of the dashes
  auto line = [&dc](int x0, int y0, int x1, int y1) {
    dc.MoveTo(x0, y0);
    dc.LineTo(x1, y1);
  };
  line(cx, m_CircleBox.top, cx, m_CircleBox.top + h);
  line(m_CircleBox.left, cy, m_CircleBox.left + w, cy);
  line(cx - p, cy - q, cx + p, cy + q);
  line(cx - q, cy - p, cx + q, cy + p);
  line(cx - p, cy + q, cx + p, cy - q);
  line(cx - q, cy + p, cx + q, cy - p);
}

void CPhasorView::PrepareFrame() {
  if (!m_pBackDC || !m_pFrameDC) return;
  DrawDegreeLabels();
  DrawRotationSign();
  m_pFrameDC->BitBlt(0, 0, m_ClientWidth, m_ClientHeight, *m_pBackDC, 0, 0);
}

void CPhasorView::DrawDegreeLabels() {
  gui::CDC& dc = *m_pBackDC;
  const unsigned top = unsigned(m_CircleBox.top), bottom = unsigned(m_CircleBox.bottom);
  const unsigned cy = (top + bottom) / 2, r = (bottom - top) / 2;
  const double sin60 = std::sin(kPi / 3.0);
  const int left = m_CircleBox.left + int(r / 2) - 40;
  const struct {
    const char* text;
    gui::Point at;
  } references[] = {
      {"0°", {m_CircleBox.right + 5, int(cy) - 5}},
      {"120°", {left, ToPixel(double(cy) - double(r) * sin60 - 15.0) - 5}},
      {"240°", {left, ToPixel(double(cy) + double(r) * sin60)}},
  };
  for (const auto& ref : references) dc.FillSolidRect({ref.at.x, ref.at.y, ref.at.x + 40, ref.at.y + 15}, m_BackColor);
  gui::CFont oldFont = m_pFont ? dc.SelectFont(*m_pFont) : dc.GetFont();
  dc.SetTextColor(kReferenceColor);
  for (const auto& ref : references) dc.TextOut(ref.at.x, ref.at.y, ref.text);
  dc.SelectFont(oldFont);
}

void CPhasorView::DrawRotationSign() {
  const unsigned w = unsigned(m_ClientWidth), h = unsigned(m_ClientHeight);
  const int xo = m_ValueLabels ? int(w / 20) - 2 : int(w / 17) + 2;
  const int yo = m_ValueLabels ? int(h / 20) : int(h / 18);
  const std::string name = m_Clockwise ? "colockwise.bmp" : "uncolockwise.bmp";
  gui::CBitmap sign = LoadDIBitmap(GetModuleDir() + "res/phasor/" + name);
  if (sign.IsNull()) return;
  gui::CDC scratch(sign);
  const gui::Size size = sign.GetSize();
  m_pBackDC->BitBlt(m_CircleBox.right - xo, m_CircleBox.top + yo, size.cx, size.cy, scratch, 0, 0);
}

void CPhasorView::DrawPhasors(const float angles[kVectors]) {
  if (!m_pFrameDC) return;
  for (int i = 0; i < kVectors; ++i)
    if (m_PhaseShown[size_t(i % 3)]) DrawVector(i, angles[i]);
  DrawLabels(angles);
  std::unique_ptr<gui::CDC> dc = GetDC();
  dc->SetClipRects(UncoveredParts(*this, dc->GetClipRects()));
  dc->BitBlt(0, 0, m_ClientWidth, m_ClientHeight, *m_pFrameDC, 0, 0);
}

void CPhasorView::DrawVector(int index, float angle) {
  gui::CDC& dc = *m_pFrameDC;
  const int r = (m_CircleBox.right - m_CircleBox.left) / 2;
  const int cx = m_CircleBox.left + r, cy = m_CircleBox.top + r;
  const bool voltage = index < 3;
  const double length = voltage ? r : ToPixel(float(r) * 0.74f);
  const gui::Color color = m_Colors[size_t(index)];
  const double theta = double(angle * 2.0f) * kPi / 360.0;
  const gui::Point tip{ToPixel(cx + length * std::cos(theta)), ToPixel(cy - length * std::sin(theta))};
  const double phi = std::atan2(double(float(cy - tip.y)), double(float(cx - tip.x)));
  const double c = std::cos(phi), s = std::sin(phi);
  const gui::Point a{tip.x + ToPixel(10 * c - 5 * s), tip.y + ToPixel(10 * s + 5 * c)};
  const gui::Point b{tip.x + ToPixel(10 * c + 5 * s), tip.y - ToPixel(5 * c - 10 * s)};
  gui::CPen oldPen = dc.SelectPen(gui::CPen::Solid(color, voltage ? 2 : 1));
  dc.MoveTo(cx, cy);
  dc.LineTo(tip.x, tip.y);
  if (voltage) {
    dc.MoveTo(tip.x, tip.y);
    dc.LineTo(a.x, a.y);
    dc.MoveTo(b.x, b.y);
    dc.LineTo(tip.x, tip.y);
  } else {
    gui::CBrush oldBrush = dc.SelectBrush(gui::CBrush::Solid(color));
    dc.Polygon({tip, a, b});
    dc.SelectBrush(oldBrush);
  }
  dc.SelectPen(oldPen);
  m_Tips[size_t(index)] = tip;
}

void CPhasorView::DrawLabels(const float angles[kVectors]) {
  gui::CDC& dc = *m_pFrameDC;
  gui::CFont oldFont = m_pFont ? dc.SelectFont(*m_pFont) : dc.GetFont();
  const gui::BkMode oldMode = dc.SetBkMode(gui::BkMode::Transparent);
  m_LabelRects.fill(gui::Rect{});
  for (int phase = 0; phase < 3; ++phase)
    if (m_PhaseShown[size_t(phase)]) DrawLabelPass(phase, phase + 3, angles);
  dc.SetBkMode(oldMode);
  dc.SelectFont(oldFont);
}

void CPhasorView::DrawLabelPass(int first, int second, const float angles[kVectors]) {
  DrawLabel(first, angles);
  DrawLabel(second, angles);
}

gui::Point CPhasorView::LabelStart(int index, double angle) const {
  const gui::Point tip = m_Tips[size_t(index)];
  const int wide = m_ValueLabels ? 35 : 20;
  if (angle >= 0 && angle < 45) return {tip.x + 1, tip.y - 15};
  if (angle >= 45 && angle < 135) return {tip.x - 12, tip.y + 2};
  if (angle >= 135 && angle < 180) return {tip.x - wide, tip.y - 12};
  if (angle >= 180 && angle < 225) return {tip.x - (m_ValueLabels ? 35 : 12), tip.y + 1};
  if (angle >= 225 && angle < 315) return {tip.x - 8, tip.y - 20};
  return {tip.x + 1, tip.y};
}

void CPhasorView::DrawLabel(int index, const float angles[kVectors]) {
  const float angle = angles[index];
  gui::Point p = LabelStart(index, angle);
  const int inGroup = index % 3;
  if (inGroup == 1) {
    const gui::Rect& q = m_LabelRects[size_t(index - 1)];
    if (InZone(p, q, 0)) p.y = q.top < p.y ? q.bottom : q.top - q.Height();
  } else if (inGroup == 2) {
    const gui::Rect& qa = m_LabelRects[size_t(index - 2)];
    const gui::Rect& qb = m_LabelRects[size_t(index - 1)];
    const bool inA = InZone(p, qa, 1), inB = InZone(p, qb, 1);
    auto inBoth = [&] { return InZone(p, qa, 1) && InZone(p, qb, 1); };
    if (inA != inB) {
      const gui::Rect& q = inA ? qa : qb;
      if (q.top < p.y) {
        p.y = q.bottom;
        if (inBoth()) p.y = q.top - 15;
      } else {
        p.y = q.top - 15;
        if (inBoth()) p.y = q.bottom;
      }
    } else if (inA) {
      if (angles[index - 2] == angle && angles[index - 1] == angle) {
        p.y = qb.bottom;
      } else {
        const int da = std::abs(ToPixel(angle - angles[index - 2]));
        const int db = std::abs(ToPixel(angle - angles[index - 1]));
        if (da < db) p.y = qa.top < qb.bottom ? qa.top - 15 : qa.bottom;
        else p.y = qa.bottom < qb.bottom ? qb.bottom : qb.top - 15;
      }
    }
  }
  m_LabelRects[size_t(index)] = {p.x, p.y, p.x + kLabelWidth, p.y + kLabelHeight};
  std::string text = m_Labels[size_t(index)];
  if (m_ValueLabels) {
    char value[32];
    std::snprintf(value, sizeof value, "%5.2f", double(angle));
    text += value;
  }
  gui::CDC& dc = *m_pFrameDC;
  dc.SetTextColor(m_Colors[size_t(index)]);
  dc.TextOut(p.x, p.y, text);
}

void CPhasorView::OnPaint(gui::CDC& dc) {
  if (m_pBackDC) dc.BitBlt(0, 0, m_ClientWidth, m_ClientHeight, *m_pBackDC, 0, 0);
}
