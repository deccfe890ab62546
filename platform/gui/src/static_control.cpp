#include "gui/static_control.h"

#include "control_paint.h"

namespace gui {

void CStatic::SetBitmap(const CBitmap& bmp) {
  m_Bitmap = bmp;
  Invalidate();
}

Color CStatic::GetBackgroundColor() const { return kFaceColor; }

void CStatic::OnPaint(CDC& dc) {
  if ((GetStyle() & SS_TYPEMASK) == SS_BITMAP) {
    if (!m_Bitmap.IsNull()) dc.DrawBitmap(m_Bitmap, 0, 0);
    return;
  }
  // Colours as the parent chooses them for this control.
  dc.SetTextColor(IsWindowEnabled() ? Rgb(0, 0, 0) : Rgb(128, 128, 128));
  if (GetParent()) GetParent()->SendMessage(WM_CTLCOLOR, WPARAM(&dc), LPARAM(GetHandle()));
  dc.SetBkMode(BkMode::Transparent);
  uint32_t align = GetStyle() & SS_TYPEMASK;
  uint32_t format = align == SS_CENTER ? DT_CENTER : align == SS_RIGHT ? DT_RIGHT : DT_LEFT;
  format |= (GetStyle() & SS_CENTERIMAGE) ? (DT_SINGLELINE | DT_VCENTER) : DT_WORDBREAK;
  Rect r = GetClientRect();
  dc.DrawText(GetWindowText(), &r, format);
}

void CStatic::OnLButtonUp(Point p) {
  if ((GetStyle() & SS_NOTIFY) && GetClientRect().Contains(p)) NotifyParent(STN_CLICKED);
}

}  // namespace gui
