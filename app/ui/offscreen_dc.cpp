#include "ui/offscreen_dc.h"

COffscreenDC::COffscreenDC(gui::CDC& target, const gui::Rect& rect) : m_Target(target), m_Rect(rect) {
  if (!m_Bitmap.Create(rect.Width(), rect.Height())) return;  // empty rectangle: nothing is drawn
  SelectBitmap(m_Bitmap);
  SetOrigin(-rect.left, -rect.top);
  SelectFont(target.GetFont());
}

COffscreenDC::~COffscreenDC() {
  if (m_Bitmap.IsNull()) return;
  m_Target.BitBlt(m_Rect.left, m_Rect.top, m_Rect.Width(), m_Rect.Height(), *this, m_Rect.left, m_Rect.top);
}
