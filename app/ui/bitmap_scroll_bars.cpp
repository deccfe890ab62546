// The list control's bars, drawn from bitmap files under res/ of the program directory. A file
// that cannot be loaded leaves its part of the bar in the background colour.
#include <string>

#include "foundation/module_paths.h"
#include "ui/offscreen_dc.h"
#include "ui/skin_scroll_bar.h"
#include "ui/ui_resources.h"

using namespace gui;

namespace {

constexpr Color kHBarBack = Rgb(76, 85, 118);
constexpr Color kVBarBack = Rgb(74, 82, 107);

// Stretches the (sw x sh) top-left part of the bitmap file onto (x, y, w, h); sw or sh 0 take
// the bitmap's full size.
void DrawBitmapFile(CDC& dc, const char* file, int x, int y, int w, int h, int sw = 0, int sh = 0) {
  CBitmap bmp = LoadDIBitmap(GetModuleDir() + file);
  if (bmp.IsNull()) return;
  CDC src(bmp);
  Size size = bmp.GetSize();
  dc.StretchBlt(x, y, w, h, src, 0, 0, sw ? sw : size.cx, sh ? sh : size.cy);
}

// Draws a bitmap file at its own size.
void PlaceBitmapFile(CDC& dc, const char* file, int x, int y) {
  CBitmap bmp = LoadDIBitmap(GetModuleDir() + file);
  if (!bmp.IsNull()) dc.DrawBitmap(bmp, x, y);
}

}  // namespace

// ---- horizontal ----

CSkinScrollBarBase::HitRects CSkinHScrollBar::PressRects() const {
  int w = GetClientRect().Width(), t = m_ThumbOffset;
  return {{0, 0, 26, 20}, {w - 26, 0, w, 20}, {t, 0, t + 26, 20}};
}

CSkinScrollBarBase::HitRects CSkinHScrollBar::ReleaseRects() const {
  int w = GetClientRect().Width(), t = m_ThumbOffset;
  return {{0, 0, 18, 20}, {w - 18, 0, w, 20}, {t, 0, t + 18, 20}};
}

void CSkinHScrollBar::ComputeThumb() {
  if (!m_List) return;
  int position = m_List->GetScrollPos(false), limit = m_List->GetScrollLimit(false);
  if (limit != 0) {  // without a scroll range no thumb is drawn
    m_PixelsPerUnit = double(GetClientRect().Width() - 36) / limit;
    m_ThumbOffset = int(m_PixelsPerUnit * position) + 25;
  }
  ClampThumb();
}

void CSkinHScrollBar::ClampThumb() {
  int w = GetClientRect().Width();
  if (m_ThumbOffset + 18 > w - 18) m_ThumbOffset = w - 36;
  if (m_ThumbOffset < 17) m_ThumbOffset = 17;
}

void CSkinHScrollBar::OnMouseMove(Point p) {
  if (m_Grabbed) m_Dragging = true;
  if (!m_Dragging || !m_List) return;
  m_ThumbOffset = p.x - 13;
  int limit = m_List->GetScrollLimit(false);
  if (limit != 0) {
    m_PixelsPerUnit = double(GetClientRect().Width() - 75) / limit;
    int position = int((m_ThumbOffset - 25) / m_PixelsPerUnit);
    m_List->Scroll(position - m_List->GetScrollPos(false), 0);
  }
  ClampThumb();
  Redraw();
}

void CSkinHScrollBar::OnLButtonUp(Point p) {
  m_Dragging = false;
  CSkinScrollBarBase::OnLButtonUp(p);
}

void CSkinHScrollBar::Draw(CDC& dc) {
  Rect client = GetClientRect();
  dc.FillSolidRect(client, kHBarBack);
  if (!m_List || m_List->GetScrollLimit(false) == 0) return;
  int w = client.Width();
  PlaceBitmapFile(dc, "res/listctrl/HorizontalScrollBarLeftArrow.bmp", 0, 0);
  DrawBitmapFile(dc, "res/listctrl/HorizontalScrollBarSpan.bmp", 18, 0, w - 18, 18, 1, 12);
  PlaceBitmapFile(dc, "res/listctrl/HorizontalScrollBarRightArrow.bmp", w - 18, 0);
  PlaceBitmapFile(dc, "res/HorizontalScrollBarThumb.bmp", m_ThumbOffset, 0);
}

// ---- vertical ----

void CSkinVScrollBar::ComputeThumb() {
  int available = GetClientRect().Height() - 54 - (m_HasHorizontal ? 18 : 0);
  // A range of one row or less has nothing to scroll: the thumb rests at the top.
  m_PixelsPerUnit = m_Range > 1 ? available / (m_Range - 1) : 0;
  m_ThumbOffset = int(m_PixelsPerUnit * m_Position) + 18;
  ClampThumb();
}

void CSkinVScrollBar::ClampThumb() {
  int h = GetClientRect().Height();
  if (m_ThumbOffset + 18 > h - 18) m_ThumbOffset = h - 36;
  if (m_ThumbOffset < 18) m_ThumbOffset = 18;
}

void CSkinVScrollBar::OnMouseMove(Point p) {
  if (!m_Grabbed || !m_List) return;
  m_ThumbOffset = p.y - 13;
  int limit = m_List->GetScrollLimit(true), position = m_List->GetScrollPos(true);
  if (limit != 0) {
    m_PixelsPerUnit = double(GetClientRect().Height() - 98) / limit;
    int newPosition = int((m_ThumbOffset - 36) / m_PixelsPerUnit);
    m_List->Scroll(0, (newPosition - position) * m_List->GetRowHeight());
  }
  ClampThumb();
  Redraw();
}

void CSkinVScrollBar::Draw(CDC& dc) {
  Rect client = GetClientRect();
  int h = client.Height();
  dc.FillSolidRect(client, kVBarBack);
  DrawBitmapFile(dc, "res/listctrl/VerticleScrollBarUpArrow.bmp", 0, 0, 18, 18);
  m_HasHorizontal = m_List && m_List->GetScrollLimit(false) != 0;
  int track = m_HasHorizontal ? h - 36 : h - 18;
  DrawBitmapFile(dc, "res/listctrl/VerticleScrollBarSpan.bmp", 0, 18, 18, track);
  DrawBitmapFile(dc, "res/listctrl/VerticleScrollBarDownArrow.bmp", 0, track, 18, 18);
  if (m_HasHorizontal) PlaceBitmapFile(dc, "res/listctrl/VerticleScrollbarBottom.bmp", 0, track + 18);
  if (m_List && m_List->GetScrollLimit(true) != 0)
    DrawBitmapFile(dc, "res/listctrl/VerticleScrollBarThumb.bmp", 1, m_ThumbOffset, 16, 18);
}
