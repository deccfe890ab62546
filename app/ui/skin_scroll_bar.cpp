#include "ui/skin_scroll_bar.h"

#include "ui/offscreen_dc.h"

using namespace gui;

void CSkinScrollBarBase::SetPosition(double position, double range) {
  m_Range = range;
  if (position > range) position = range;
  if (position < 0) position = 0;
  m_Position = position;
}

void CSkinScrollBarBase::UpdateThumb() {
  ComputeThumb();
  Redraw();
}

void CSkinScrollBarBase::Redraw() {
  if (!IsWindow()) return;
  std::unique_ptr<CDC> dc = GetDC();
  if (!dc) return;
  COffscreenDC off(*dc, GetClientRect());
  Draw(off);
}

void CSkinScrollBarBase::Step(uint16_t code) {
  if (m_Target) m_Target->SendMessage(IsVertical() ? WM_VSCROLL : WM_HSCROLL, code, 0);
  UpdateThumb();
}

void CSkinScrollBarBase::OnLButtonDown(Point p) {
  SetCapture();
  HitRects hit = PressRects();
  if (hit.thumb.Contains(p)) m_Grabbed = true;
  if (hit.forward.Contains(p)) {
    m_ForwardPressed = true;
    SetTimer(kDelayTimer, kDelayMs);
  }
  if (hit.back.Contains(p)) {
    m_BackPressed = true;
    SetTimer(kDelayTimer, kDelayMs);
  }
}

void CSkinScrollBarBase::OnTimer(uintptr_t id) {
  if (id == kDelayTimer) {
    if (m_ForwardPressed || m_BackPressed) {
      KillTimer(kDelayTimer);
      SetTimer(kRepeatTimer, kRepeatMs);
    }
  } else if (id == kRepeatTimer) {
    if (m_ForwardPressed) Step(SB_LINEDOWN);
    if (m_BackPressed) Step(SB_LINEUP);
  }
}

void CSkinScrollBarBase::OnLButtonUp(Point p) {
  UpdateThumb();
  KillTimer(kRepeatTimer);
  KillTimer(kDelayTimer);
  ReleaseCapture();
  HitRects hit = ReleaseRects();
  // The vertical bars step only over the arrow that was pressed; elsewhere the release counts
  // as one in the track.
  bool onlyPressed = IsVertical();
  bool stepped = false;
  if (hit.back.Contains(p) && (!onlyPressed || m_BackPressed)) {
    Step(SB_LINEUP);
    stepped = true;
  } else if (hit.forward.Contains(p) && (!onlyPressed || m_ForwardPressed)) {
    Step(SB_LINEDOWN);
    stepped = true;
  }
  if (!stepped && !hit.thumb.Contains(p) && !m_Grabbed) {
    int along = IsVertical() ? p.y : p.x;
    Step(along <= m_ThumbOffset ? SB_PAGEUP : SB_PAGEDOWN);
  }
  m_BackPressed = m_ForwardPressed = m_Grabbed = false;
}

CSkinScrollBarBase::HitRects CVerticalScrollBar::PressRects() const {
  int h = GetClientRect().Height(), t = m_ThumbOffset;
  return {{0, 0, 12, 37}, {0, h - 18, 12, h}, {0, t, 12, t + 18}};
}

CSkinScrollBarBase::HitRects CVerticalScrollBar::ReleaseRects() const {
  int h = GetClientRect().Height(), t = m_ThumbOffset;
  return {{0, 0, 12, 18}, {0, h - 18, 12, h}, {0, t, 12, t + 18}};
}

bool CVerticalScrollBar::MakeBackBuffer(int w, int h) {
  CBitmap bitmap;
  if (!bitmap.Create(w, h)) return false;
  m_BackDc.SelectBitmap(bitmap);
  return true;
}
