#include "gui/button.h"

#include "control_paint.h"

namespace gui {

namespace {
constexpr int kBoxSize = 13;
bool IsRadio(uint32_t type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }
bool IsCheck(uint32_t type) { return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX; }
}  // namespace

void CButton::SetCheck(int check) {
  if (check == m_Check) return;
  m_Check = check;
  Invalidate();
}

void CButton::SetPushed(bool pushed) {
  if (pushed == m_Pushed) return;
  m_Pushed = pushed;
  Invalidate();
}

void CButton::Click() {
  uint32_t type = GetButtonType();
  if (type == BS_GROUPBOX) return;
  if (type == BS_AUTOCHECKBOX) SetCheck(m_Check ? BST_UNCHECKED : BST_CHECKED);
  if (type == BS_AUTORADIOBUTTON && GetParent()) {
    // The group: from the nearest WS_GROUP control at or before this one to the next WS_GROUP.
    const std::vector<CWnd*>& sib = GetParent()->GetChildren();
    size_t self = 0;
    while (sib[self] != this) ++self;
    size_t first = self;
    while (first > 0 && !(sib[first]->GetStyle() & WS_GROUP)) --first;
    for (size_t i = first; i < sib.size(); ++i) {
      if (i > first && (sib[i]->GetStyle() & WS_GROUP)) break;
      auto* b = dynamic_cast<CButton*>(sib[i]);
      if (b && b->GetButtonType() == BS_AUTORADIOBUTTON) b->SetCheck(b == this ? BST_CHECKED : BST_UNCHECKED);
    }
  }
  NotifyParent(BN_CLICKED);
}

LRESULT CButton::WindowProc(uint32_t msg, WPARAM w, LPARAM l) {
  if (msg == WM_GETDLGCODE) return 0;
  return CWnd::WindowProc(msg, w, l);
}

// An owner-drawn button is erased with the brush its parent gives (none: left as it is); the
// owner paints the rest.
bool CButton::OnEraseBkgnd(CDC& dc) {
  if (GetButtonType() != BS_OWNERDRAW) return CWnd::OnEraseBkgnd(dc);
  if (GetParent()) {
    auto* brush =
        reinterpret_cast<const CBrush*>(GetParent()->SendMessage(WM_CTLCOLOR, WPARAM(&dc), LPARAM(GetHandle())));
    if (brush) dc.FillRect(GetClientRect(), *brush);
  }
  return true;
}

Color CButton::GetBackgroundColor() const { return kFaceColor; }

void CButton::OnPaint(CDC& dc) {
  uint32_t type = GetButtonType();
  Rect r = GetClientRect();
  bool focused = GetFocus() == this;
  if (type == BS_OWNERDRAW) {
    DrawItemInfo info;
    info.kind = OwnerDrawKind::Button;
    info.ctlId = GetDlgCtrlID();
    info.itemState = (m_Pushed ? ODS_SELECTED : 0) | (focused ? ODS_FOCUS : 0) | (IsWindowEnabled() ? 0 : ODS_DISABLED);
    info.hwndItem = GetHandle();
    info.dc = &dc;
    info.rcItem = r;
    // The parent's colour answer sets the text colour the owner draws with.
    if (GetParent()) GetParent()->SendMessage(WM_CTLCOLOR, WPARAM(&dc), LPARAM(GetHandle()));
    if (GetParent()) GetParent()->SendMessage(WM_DRAWITEM, WPARAM(GetDlgCtrlID()), LPARAM(&info));
    return;
  }
  dc.SetBkMode(BkMode::Transparent);
  dc.SetTextColor(IsWindowEnabled() ? Rgb(0, 0, 0) : kGrayTextColor);
  if (GetParent() && type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON)
    GetParent()->SendMessage(WM_CTLCOLOR, WPARAM(&dc), LPARAM(GetHandle()));
  if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) {
    dc.FillSolidRect(r, kFaceColor);
    Rect bevel = r;
    if (type == BS_DEFPUSHBUTTON) {
      dc.FrameRect(r, CBrush::Solid(Rgb(0, 0, 0)));
      bevel = r.Inflate(-1, -1);
    }
    DrawBevel(dc, bevel, m_Pushed);
    Rect text = m_Pushed ? r.Offset(1, 1) : r;
    dc.DrawText(GetWindowText(), &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (focused) DrawFocusFrame(dc, r.Inflate(-4, -4));
    return;
  }
  if (type == BS_GROUPBOX) {
    int half = dc.GetFont().Height() / 2;
    Rect frame{r.left, r.top + half, r.right, r.bottom};
    dc.FrameRect(frame.Inflate(-1, -1).Offset(1, 1), CBrush::Solid(kLightColor));
    dc.FrameRect({frame.left, frame.top, frame.right - 1, frame.bottom - 1}, CBrush::Solid(kShadowColor));
    Size ext = dc.GetTextExtent(GetWindowText());
    dc.SetBkMode(BkMode::Opaque);
    dc.SetBkColor(GetBackgroundColor());
    Rect bg{r.left + 8, r.top, r.left + 12 + ext.cx, r.top + ext.cy};
    dc.FillSolidRect(bg, kFaceColor);
    dc.SetBkMode(BkMode::Transparent);
    dc.TextOut(r.left + 10, r.top, GetWindowText());
    return;
  }
  // Check box and radio button: the mark at the left, centred vertically, the text after it.
  int top = (r.Height() - kBoxSize) / 2;
  Rect box{0, top, kBoxSize, top + kBoxSize};
  CPen oldPen = dc.SelectPen(CPen::Solid(kDarkColor));
  CBrush oldBrush = dc.SelectBrush(CBrush::Solid(m_Pushed ? kFaceColor : kLightColor));
  if (IsRadio(type)) {
    dc.Ellipse(box);
    if (m_Check) {
      dc.SelectBrush(CBrush::Solid(Rgb(0, 0, 0)));
      dc.SelectPen(CPen::Null());
      dc.Ellipse(box.Inflate(-4, -4));
    }
  } else if (IsCheck(type)) {
    dc.Rectangle(box);
    if (m_Check) {
      dc.SelectPen(CPen::Solid(Rgb(0, 0, 0), 2));
      dc.MoveTo(box.left + 3, box.top + 6);
      dc.LineTo(box.left + 5, box.top + 9);
      dc.LineTo(box.left + 10, box.top + 3);
    }
  }
  dc.SelectPen(oldPen);
  dc.SelectBrush(oldBrush);
  Rect text{kBoxSize + 4, 0, r.right, r.bottom};
  dc.DrawText(GetWindowText(), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  if (focused) {
    Size ext = dc.GetTextExtent(GetWindowText());
    DrawFocusFrame(dc, {text.left - 1, text.top + (text.Height() - ext.cy) / 2 - 1, text.left + ext.cx + 1,
                        text.top + (text.Height() + ext.cy) / 2 + 1});
  }
}

void CButton::OnLButtonDown(Point p) {
  if (GetButtonType() == BS_GROUPBOX) return;
  SetFocus();
  SetCapture();
  SetPushed(true);
}

void CButton::OnLButtonUp(Point p) {
  if (GetCapture() != this) return;
  ReleaseCapture();
  bool inside = GetClientRect().Contains(p);
  SetPushed(false);
  if (inside) Click();
}

void CButton::OnKeyDown(uint32_t key, uint32_t repeat) {
  if (key == ' ') SetPushed(true);
}

void CButton::OnKeyUp(uint32_t key) {
  if (key == ' ' && m_Pushed) {
    SetPushed(false);
    Click();
  }
}

void CButton::OnKillFocus(CWnd* next) {
  SetPushed(false);
  Invalidate();
}

bool CButton::OnReflect(uint32_t msg, WPARAM w, LPARAM l, LRESULT* result) {
  if (msg != WM_DRAWITEM) return false;
  *result = 1;
  return DrawItem(*reinterpret_cast<DrawItemInfo*>(l));
}

}  // namespace gui
