#include "ui/led_static.h"

#include <algorithm>
#include <cstdio>

#include "gui/dc.h"

CLedStaticCtrl::CLedStaticCtrl() { m_Font.Create(20, 400, gui::kUiFaceName); }

void CLedStaticCtrl::SetText(const std::string& text) {
  m_Text = text;
  Invalidate(false);
}

void CLedStaticCtrl::SetValue(float value, int decimals) {
  // Decimals beyond what a float holds only add noise digits; keep the format sane.
  decimals = std::clamp(decimals, 0, 9);
  char text[64];
  std::snprintf(text, sizeof text, "%*.*f", 6, decimals, double(value));
  SetText(text);
}

void CLedStaticCtrl::OnPaint(gui::CDC& dc) {
  gui::Rect client = GetClientRect();
  gui::CBitmap image;
  if (!image.Create(client.Width(), client.Height())) return;
  gui::CDC memory(image);
  memory.SelectPen(gui::CPen::Solid(m_BorderColor));
  memory.SelectBrush(gui::CBrush::Solid(m_FillColor));
  memory.Rectangle(client);
  if (!m_Font.IsNull()) memory.SelectFont(m_Font);
  gui::Size extent = memory.GetTextExtent(m_Text);
  int x = client.left + (client.Width() - extent.cx) / 2;
  int y = client.top + (client.Height() - extent.cy) / 2;
  memory.SetTextColor(m_TextColor);
  memory.SetBkMode(gui::BkMode::Transparent);
  memory.TextOut(x, y, m_Text);
  dc.BitBlt(0, 0, client.Width(), client.Height(), memory, 0, 0);
}

void CLedStaticCtrl::OnDestroy() {
  m_Font.Release();
  gui::CStatic::OnDestroy();
}
