#include "ui/skin_button.h"

#include "foundation/conversions.h"
#include "gui/desktop.h"
#include "ui/ui_resources.h"

using namespace gui;

void Draw3dRect(CDC& dc, const Rect& r, Color topLeft, Color bottomRight) {
  if (r.IsEmpty()) return;
  dc.FillSolidRect({r.left, r.top, r.right - 1, r.top + 1}, topLeft);
  dc.FillSolidRect({r.left, r.top, r.left + 1, r.bottom - 1}, topLeft);
  dc.FillSolidRect({r.right - 1, r.top, r.right, r.bottom}, bottomRight);
  dc.FillSolidRect({r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
}

CSkinButton::CSkinButton() {
  ResetColors(false);
  SetLinkText("");
}

void CSkinButton::SetIcons(const CBitmap& icon0, const CBitmap& icon1, const CBitmap& icon2) {
  for (CBitmap& icon : m_Icons) icon.Release();
  if (icon0.IsNull()) return;
  m_Icons[0] = icon0;
  m_Icons[1] = icon1;
  m_Icons[2] = icon2;
}

bool CSkinButton::LoadIcons(int id0, int id1, int id2) {
  std::string res = GetProgramDirectory() + "res/";
  CBitmap icons[3];
  const int ids[3] = {id0, id1, id2};
  for (int i = 0; i < 3; ++i) {
    if (ids[i] == 0) continue;
    icons[i] = LoadResourceIcon(res, ids[i]);
    if (icons[i].IsNull()) return false;
  }
  SetIcons(icons[0], icons[1], icons[2]);
  return true;
}

void CSkinButton::SetLinkText(const std::string& text) {
  constexpr size_t kMaxLink = 260;
  m_LinkText = text.size() > kMaxLink ? text.substr(0, kMaxLink) : text;
}

void CSkinButton::Redraw(bool redraw) {
  if (redraw && IsWindow()) Invalidate();
}

void CSkinButton::SetFlatLook(bool flat, bool redraw) {
  m_Flat = flat;
  Redraw(redraw);
}

int CSkinButton::SetIconAlign(int align, bool redraw) {
  if (align < 0 || align > 2) return BTNST_INVALIDALIGN;
  m_IconAlign = uint8_t(align);
  Redraw(redraw);
  return BTNST_OK;
}

void CSkinButton::SetChecked(bool checked, bool redraw) {
  if (!m_CheckBox) return;
  m_Checked = checked;
  Redraw(redraw);
}

int CSkinButton::SetStateColor(int index, Color color, bool redraw) {
  if (index < 0 || index >= BTNST_MAX_COLORS) return BTNST_INVALIDINDEX;
  m_Colors[index] = color;
  Redraw(redraw);
  return BTNST_OK;
}

int CSkinButton::GetStateColor(int index, Color* color) const {
  if (index < 0 || index >= BTNST_MAX_COLORS) return BTNST_INVALIDINDEX;
  *color = m_Colors[index];
  return BTNST_OK;
}

void CSkinButton::ResetColors(bool redraw) {
  for (int i = 0; i < BTNST_MAX_COLORS; ++i) m_Colors[i] = (i % 2 == 0) ? kSysButtonFace : kSysButtonText;
  Redraw(redraw);
}

int CSkinButton::SetHoverCursor(int /*cursorId*/, bool /*redraw*/) { return BTNST_INVALIDRESOURCE; }

int CSkinButton::SetClickMenu(int /*menuId*/, CWnd* /*owner*/, bool /*redraw*/) { return BTNST_INVALIDRESOURCE; }

void CSkinButton::SetFrameVisible(bool visible, bool redraw) {
  m_FrameVisible = visible;
  Redraw(redraw);
}

void CSkinButton::SetFlatFocus(bool flatFocus, bool redraw) {
  m_FlatFocus = flatFocus;
  Redraw(redraw);
}

int CSkinButton::OnCreate() {
  uint32_t style = GetStyle() & 0xFFFF;
  m_ButtonType = int(style & 0x1F);
  if (style & 0x2) m_CheckBox = 1;  // check-box types
  if (m_ButtonType == int(BS_DEFPUSHBUTTON)) {
    m_Default = 1;
    m_ButtonType = 0;
  }
  ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW);
  return CButton::OnCreate();
}

LRESULT CSkinButton::WindowProc(uint32_t msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_GETDLGCODE: return CButton::WindowProc(msg, w, l) | (m_Default ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
    case WM_ENABLE: {
      LRESULT r = CButton::WindowProc(msg, w, l);
      if (!w) {
        FocusNextTabItem();
        EndHover();
      }
      return r;
    }
    case WM_CANCELMODE: {
      LRESULT r = CButton::WindowProc(msg, w, l);
      EndHover();
      return r;
    }
    case WM_ACTIVATE: {
      LRESULT r = CButton::WindowProc(msg, w, l);
      if (w == 0) EndHover();
      return r;
    }
    case WM_MOUSELEAVE: EndHover(); return 0;
    case WM_DESTROY:
      if (m_HoverTimer) KillTimer(m_HoverTimer);
      m_HoverTimer = 0;
      return CButton::WindowProc(msg, w, l);
    default: return CButton::WindowProc(msg, w, l);
  }
}

void CSkinButton::FocusNextTabItem() {
  CWnd* parent = GetParent();
  if (!parent) return;
  if (GetFocus() != this) return;
  const std::vector<CWnd*>& kids = parent->GetChildren();
  bool after = false;
  for (CWnd* c : kids) {
    if (c == this) {
      after = true;
      continue;
    }
    if (after && (c->GetStyle() & WS_TABSTOP) && c->IsShown() && c->IsWindowEnabled()) {
      c->SetFocus();
      return;
    }
  }
  parent->SetFocus();
}

void CSkinButton::OnKillFocus(CWnd* next) {
  CButton::OnKillFocus(next);
  EndHover();
}

void CSkinButton::OnMouseMove(Point p) {
  CButton::OnMouseMove(p);
  if (GetCapture() == this && !m_Hover) return;  // pressed elsewhere and dragged over
  if (!m_Flat) return;
  if (!m_TrackInactive && !GetActiveWindow()) return;
  CDesktop* desk = CDesktop::Get();
  if (!desk || desk->WindowFromPoint(ClientToScreen(p)) != this) return;
  if (m_Hover) return;
  m_Hover = 1;
  Invalidate(true);
  m_HoverTimer = SetTimer(kHoverTimer, 50);
}

void CSkinButton::OnTimer(uintptr_t id) {
  if (id != kHoverTimer) return CButton::OnTimer(id);
  CDesktop* desk = CDesktop::Get();
  if (desk && !GetWindowRect().Contains(desk->GetCursorPos())) PostMessage(WM_MOUSELEAVE);
}

void CSkinButton::EndHover() {
  if (!m_Flat) return;
  if (m_HoverTimer) KillTimer(m_HoverTimer);
  m_HoverTimer = 0;
  if (!m_Hover) return;
  m_Hover = 0;
  Invalidate(true);
}

bool CSkinButton::HandleClick() {
  if (m_CheckBox) {
    m_Checked = !m_Checked;
    Invalidate(true);
  }
  return false;
}

bool CSkinButton::OnReflect(uint32_t msg, WPARAM w, LPARAM l, LRESULT* result) {
  if (msg == WM_COMMAND && HighWord(w) == BN_CLICKED) return HandleClick();
  return CButton::OnReflect(msg, w, l, result);
}

bool CSkinButton::DrawItem(DrawItemInfo& info) {
  CDC& dc = *info.dc;
  bool selected = (info.itemState & ODS_SELECTED) != 0;
  m_Pressed = m_CheckBox ? (selected || m_Checked) : selected;
  m_Focused = (info.itemState & ODS_FOCUS) != 0;
  m_Disabled = (info.itemState & ODS_DISABLED) != 0;
  dc.SetBkMode(BkMode::Transparent);
  Rect r = info.rcItem;
  if (!m_Flat && (m_Focused || m_Default)) {
    dc.FrameRect(r, CBrush::Solid(Rgb(0, 0, 0)));
    r = r.Inflate(-1, -1);
  }
  PaintFace(dc, r);
  if (!(m_Flat && !m_FrameVisible)) PaintFrame(dc, r);
  Rect t = info.rcItem;
  DrawIcon(dc, !GetWindowText().empty(), &t);
  DrawCaption(dc, t);
  if ((!m_Flat || m_FlatFocus) && m_Focused) {
    CPen oldPen = dc.SelectPen(CPen::Dashed(Rgb(0, 0, 0), PenStyle::Dot));
    CBrush oldBrush = dc.SelectBrush(CBrush::Hollow());
    dc.Rectangle(r.Inflate(-3, -3));
    dc.SelectPen(oldPen);
    dc.SelectBrush(oldBrush);
  }
  return true;
}

void CSkinButton::PaintFace(CDC& dc, const Rect& r) {
  Color c = (m_Hover || m_Pressed) ? m_Colors[BTNST_COLOR_BK_IN]
            : m_Focused            ? m_Colors[BTNST_COLOR_BK_FOCUS]
                                   : m_Colors[BTNST_COLOR_BK_OUT];
  dc.FillSolidRect(r, c);
}

void CSkinButton::PaintFrame(CDC& dc, const Rect& r) {
  if (m_Pressed) Draw3dRect(dc, r, kSysButtonShadow, kSysButtonHighlight);
  else if (!m_Flat || m_Hover) Draw3dRect(dc, r, kSysButtonHighlight, kSysButtonShadow);
}

void CSkinButton::DrawIcon(CDC& dc, bool hasCaption, Rect* t) {
  int index = (m_Disabled && !m_Icons[2].IsNull()) ? 2 : (!m_Hover && !m_Pressed && !m_Icons[1].IsNull()) ? 1 : 0;
  const CBitmap& icon = m_Icons[index];
  if (icon.IsNull()) return;
  Size s = icon.GetSize();
  Rect& r = *t;
  int x = r.left + (r.Width() - s.cx) / 2, y = r.top + (r.Height() - s.cy) / 2;
  if (hasCaption && m_IconAlign == 0) {
    x = r.left + 3;
    r.left += s.cx + 3;
  } else if (hasCaption && m_IconAlign == 1) {
    y = r.top + 3;
    r.top += s.cy + 3;
  } else if (hasCaption && m_IconAlign == 2) {
    x = r.right - 3 - s.cx;
    r.right = x - 3;
  }
  if (m_Pressed && !m_CheckBox) {
    ++x;
    ++y;
  }
  dc.DrawBitmap(icon, x, y);
}

void CSkinButton::DrawCaption(CDC& dc, Rect t) {
  const std::string& caption = GetWindowText();
  if (caption.empty()) return;
  if (m_Pressed && !m_CheckBox) t = t.Offset(1, 1);
  Rect m = t;
  dc.DrawText(caption, &m, DT_CALCRECT | DT_WORDBREAK | DT_CENTER);
  m = m.Offset((t.Width() - m.Width()) / 2, (t.Height() - m.Height()) / 2);
  Color oldText = dc.GetTextColor();
  if (m_Disabled) {
    Rect shadow = m.Offset(1, 1);
    dc.SetTextColor(kSysButtonHighlight);
    dc.DrawText(caption, &shadow, DT_WORDBREAK | DT_CENTER);
    dc.SetTextColor(kSysButtonShadow);
    dc.DrawText(caption, &m, DT_WORDBREAK | DT_CENTER);
  } else {
    bool in = m_Hover || m_Pressed;
    dc.SetTextColor(m_Colors[in ? BTNST_COLOR_FG_IN : BTNST_COLOR_FG_OUT]);
    dc.SetBkColor(m_Colors[in ? BTNST_COLOR_BK_IN : BTNST_COLOR_BK_OUT]);
    dc.DrawText(caption, &m, DT_WORDBREAK | DT_CENTER);
  }
  dc.SetTextColor(oldText);
}
