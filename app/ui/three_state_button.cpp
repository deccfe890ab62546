#include "ui/three_state_button.h"

#include "gui/desktop.h"
#include "ui/skin_button.h"
#include "ui/ui_resources.h"

using namespace gui;

namespace {
struct Look {
  Color face;
  Color text;
};
constexpr Look kLooks[3] = {{Rgb(102, 102, 102), Rgb(200, 200, 200)},
                            {Rgb(0, 0, 200), Rgb(255, 255, 255)},
                            {Rgb(12, 14, 16), Rgb(153, 153, 153)}};
constexpr Color kBack = Rgb(103, 103, 130);
constexpr Color kFrameDark = Rgb(64, 64, 64);
}  // namespace

CThreeStateBtn::CThreeStateBtn() { m_Font = CreateUIFont(UI_FONT_MEDIUM, kUiFaceName, 400); }

CThreeStateBtn::~CThreeStateBtn() { DeleteUIFont(m_Font); }

void CThreeStateBtn::SetLook(int state) {
  m_State = state;
  Invalidate(true);
}

int CThreeStateBtn::OnCreate() {
  ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW);
  return CButton::OnCreate();
}

void CThreeStateBtn::CheckMouseLeave() {
  CDesktop* desk = CDesktop::Get();
  if (desk && !GetWindowRect().Contains(desk->GetCursorPos())) PostMessage(WM_MOUSELEAVE);
}

LRESULT CThreeStateBtn::WindowProc(uint32_t msg, WPARAM w, LPARAM l) {
  if (msg != WM_MOUSELEAVE) return CButton::WindowProc(msg, w, l);
  if (m_HoverTimer) KillTimer(m_HoverTimer);
  m_HoverTimer = 0;
  if (m_Hover) {
    if (m_State == THREE_STATE_HOT) m_State = THREE_STATE_NORMAL;
    m_Hover = 0;
    Invalidate(false);
  }
  return 0;
}

void CThreeStateBtn::OnMouseMove(Point p) {
  CButton::OnMouseMove(p);
  if (m_State == THREE_STATE_PRESSED) return;
  if (GetCapture() == this && !m_Hover) return;  // pressed elsewhere and dragged over
  CDesktop* desk = CDesktop::Get();
  if (!desk || desk->WindowFromPoint(ClientToScreen(p)) != this || m_Hover) return;
  m_Hover = 1;
  m_State = THREE_STATE_HOT;
  Invalidate(true);
  m_HoverTimer = SetTimer(kHoverTimer, 50);
}

void CThreeStateBtn::OnLButtonDown(Point p) {
  m_State = m_State == THREE_STATE_PRESSED ? THREE_STATE_HOT : THREE_STATE_PRESSED;
  Invalidate(true);
  UpdateWindow();
  CButton::OnLButtonDown(p);
}

void CThreeStateBtn::OnTimer(uintptr_t id) {
  if (id == kHoverTimer) CheckMouseLeave();
  CButton::OnTimer(id);
}

bool CThreeStateBtn::DrawItem(DrawItemInfo& info) {
  Rect r = GetClientRect();
  CBitmap buffer;
  if (!buffer.Create(std::max(r.Width(), 1), std::max(r.Height(), 1))) return true;
  CDC mem(buffer);
  mem.FillSolidRect(r, kBack);
  // Raised push-button frame for the normal look, a sunken one otherwise.
  if (m_State == THREE_STATE_NORMAL) {
    Draw3dRect(mem, r, kSysButtonHighlight, kFrameDark);
    Draw3dRect(mem, r.Inflate(-1, -1), kSysButtonFace, kSysButtonShadow);
  } else {
    Draw3dRect(mem, r, kFrameDark, kSysButtonHighlight);
    Draw3dRect(mem, r.Inflate(-1, -1), kSysButtonShadow, kSysButtonFace);
  }
  r.left += 1;
  r.top += 1;
  const Look& look = kLooks[m_State >= 0 && m_State <= 2 ? m_State : 0];
  mem.FillSolidRect(r, look.face);
  mem.SetTextColor(look.text);
  mem.SetBkMode(BkMode::Transparent);
  if (m_Font) mem.SelectFont(*m_Font);
  mem.DrawText(GetWindowText(), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  info.dc->BitBlt(0, 0, r.Width(), r.Height(), mem, 0, 0);
  return true;
}
