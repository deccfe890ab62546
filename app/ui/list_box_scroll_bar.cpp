#include "ui/offscreen_dc.h"
#include "ui/skin_scroll_bar.h"

using namespace gui;

void CListBoxScrollBar::SetColors(Color track, Color arrow, Color thumb, Color button, Color spare) {
  m_Track = track;
  m_Arrow = arrow;
  m_Thumb = thumb;
  m_Button = button;
  m_Spare = spare;
}

void CListBoxScrollBar::ComputeThumb() {
  int h = GetClientRect().Height();
  // Ranges of 1 or less (not reached by the drop-down list, which shows the bar from six rows
  // on) give the whole track to the thumb and put it at the top.
  m_ThumbLength = m_Range > 0 ? int((h - 32) / m_Range) : h - 32;
  if (m_ThumbLength < 10) m_ThumbLength = 10;
  int available = h - 32 - m_ThumbLength;
  m_PixelsPerUnit = m_Range > 1 ? (available - 2) / (m_Range - 1) : 0;
  m_ThumbOffset = int(m_PixelsPerUnit * m_Position) + 17;
  ClampThumb();
}

void CListBoxScrollBar::ClampThumb() {
  int h = GetClientRect().Height();
  if (m_ThumbOffset + m_ThumbLength > h - 17) m_ThumbOffset = h - 17 - m_ThumbLength;
  if (m_ThumbOffset < 16) m_ThumbOffset = 17;
}

void CListBoxScrollBar::OnPaint(CDC& dc) {
  ComputeThumb();
  COffscreenDC off(dc, GetClientRect());
  Draw(off);
}

void CListBoxScrollBar::Draw(CDC& dc) {
  Rect c = GetClientRect();
  int w = c.Width(), h = c.Height();
  dc.FillSolidRect({0, 16, w, h}, m_Track);
  DrawArrow(dc, {0, 0, w, 16}, ArrowDirection::Up, m_Arrow, m_Button);
  DrawArrow(dc, {0, h - 16, w, h}, ArrowDirection::Down, m_Arrow, m_Button);
  dc.FillSolidRect({1, m_ThumbOffset, w - 1, m_ThumbOffset + m_ThumbLength}, m_Thumb);
}

void CListBoxScrollBar::DrawArrow(CDC& dc, const Rect& r, ArrowDirection direction, Color triangle, Color button) {
  dc.FillSolidRect(r, button);
  int l = r.left, t = r.top, rr = r.right, b = r.bottom, w = r.Width(), h = r.Height();
  int c = (l + w / 3) + ((rr - w / 3) - (l + w / 3)) / 2;
  std::vector<Point> pts;
  switch (direction) {
    case ArrowDirection::Up: pts = {{c, t + h / 3}, {l + w / 3, b - h / 3}, {rr - w / 3, b - h / 3}}; break;
    case ArrowDirection::Down: pts = {{c, b - h / 3}, {l + w / 3, t + h / 3}, {rr - w / 3, t + h / 3}}; break;
    case ArrowDirection::Left:
      pts = {{l + w / 4, t + h / 2}, {l + 3 * w / 4, t + h / 4}, {l + 3 * w / 4, t + h / 2 + h / 4}};
      break;
    case ArrowDirection::Right:
      pts = {{l + 3 * w / 4, t + h / 2}, {l + w / 4, t + h / 4}, {l + w / 4, t + h / 2 + h / 4}};
      break;
  }
  CPen oldPen = dc.SelectPen(CPen::Solid(triangle));
  CBrush oldBrush = dc.SelectBrush(CBrush::Solid(triangle));
  dc.Polygon(pts);
  dc.SelectPen(oldPen);
  dc.SelectBrush(oldBrush);
}
