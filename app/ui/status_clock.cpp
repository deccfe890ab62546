#include "ui/status_clock.h"

#include <algorithm>
#include <cstdio>

#include "ce/debug.h"
#include "ce/time.h"
#include "ui/draw_helpers.h"
#include "gui/desktop.h"
#include "foundation/module_paths.h"
#include "ui/key_event.h"
#include "ui/ui_resources.h"

CTimerStaticCtrl::~CTimerStaticCtrl() { ReleaseResources(); }

void CTimerStaticCtrl::Init(gui::WindowHandle owner) {
  m_hOwner = owner;
  DeleteGdiObject(m_IconBoth);
  DeleteGdiObject(m_IconA);
  DeleteGdiObject(m_IconB);
  DeleteGdiObject(m_IconDisconnected);
  std::string dir = GetModuleDir() + "res\\networkConnect\\";
  m_IconBoth = LoadDIBitmap(dir + "connBoth.bmp");
  m_IconA = LoadDIBitmap(dir + "connA.bmp");
  m_IconB = LoadDIBitmap(dir + "connB.bmp");
  m_IconDisconnected = LoadDIBitmap(dir + "disconnect.bmp");
  DeleteUIFont(m_pDateFont);
  DeleteUIFont(m_pTimeFont);
  m_pDateFont = CreateUIFont(UI_FONT_SMALL, gui::kUiFaceName, 400);
  m_pTimeFont = CreateUIFont(UI_FONT_SMALL, gui::kUiFaceName, 700);
  m_pImageDC.reset();
  gui::Rect client = GetClientRect();
  if (m_Image.Create(client.Width(), client.Height())) m_pImageDC = std::make_unique<gui::CDC>(m_Image);
  ReadClock();
  DrawImage();
  StartTimer();
}

void CTimerStaticCtrl::SetLinkState(int state) {
  if (state == m_LinkState) return;
  ce::DebugOutput(state == kDisconnected ? "Net Work Detected DisConnected!\r\n" : "Net Work Detected Connected!\r\n");
  m_LinkState = state;
  DrawImage();
}

void CTimerStaticCtrl::StartTimer() { m_TimerId = SetTimer(1, 1000); }

void CTimerStaticCtrl::StopTimer() { KillTimer(m_TimerId); }

bool CTimerStaticCtrl::PreTranslateMessage(gui::Msg& msg) {
  if (msg.message == gui::WM_KEYDOWN) {
    switch (msg.wParam) {
      case KEY_BACK:
      case KEY_LEFT:
      case KEY_UP:
      case KEY_RIGHT:
      case KEY_DOWN:
      case KEY_SHORTCUT_0:
      case KEY_SHORTCUT_2:
      case KEY_SHORTCUT_6:
      case KEY_SHORTCUT_E:
        if (gui::CWnd* owner = gui::CWnd::FromHandle(m_hOwner)) {
          owner->SetActiveWindow();
          owner->SetFocus();
        }
        gui::PostMessage(m_hOwner, gui::WM_KEYUP, msg.wParam, 0);
        return true;
      default: break;
    }
  }
  return gui::CStatic::PreTranslateMessage(msg);
}

void CTimerStaticCtrl::ReadClock() {
  SYSTEMTIME now{};
  ce::GetLocalTime(&now);
  char text[32];
  std::snprintf(text, sizeof text, "%4d/%02d/%02d", now.wYear, now.wMonth, now.wDay);
  m_DateText = text;
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", now.wHour, now.wMinute, now.wSecond);
  m_TimeText = text;
}

// `x`, or further left where a text of the selected font would run past the right edge (a
// face wider than the one the places were chosen for), never onto the icon.
int CTimerStaticCtrl::FittedX(const gui::CDC& dc, const std::string& text, int x) const {
  const int right = GetClientRect().Width() - dc.GetTextExtent(text).cx;
  return std::max(kIconRight, std::min(x, right));
}

void CTimerStaticCtrl::DrawImage() {
  if (!m_pImageDC) return;
  gui::CDC& dc = *m_pImageDC;
  FillGradient(dc, GetClientRect(), gui::Rgb(33, 50, 61), gui::Rgb(26, 31, 40), 1);
  const gui::CBitmap* icon = nullptr;
  switch (m_LinkState) {
    case kLinkBoth: icon = &m_IconBoth; break;
    case kLinkA: icon = &m_IconA; break;
    case kLinkB: icon = &m_IconB; break;
    case kDisconnected: icon = &m_IconDisconnected; break;
    default: break;
  }
  if (icon && !icon->IsNull()) {
    gui::CDC iconDC(*icon);
    dc.TransparentBlt(6, 6, kIconRight - 6, 24, iconDC, 0, 0, 24, 24, gui::Rgb(0, 0, 0));
  }
  gui::Color oldColor = dc.SetTextColor(gui::Rgb(221, 221, 221));
  gui::BkMode oldMode = dc.SetBkMode(gui::BkMode::Transparent);
  gui::CFont oldFont = dc.GetFont();
  if (m_pDateFont) dc.SelectFont(*m_pDateFont);
  dc.TextOut(FittedX(dc, m_DateText, 42), 2, m_DateText);
  if (m_pTimeFont) dc.SelectFont(*m_pTimeFont);
  dc.TextOut(FittedX(dc, m_TimeText, 45), 16, m_TimeText);
  dc.SetTextColor(oldColor);
  dc.SetBkMode(oldMode);
  dc.SelectFont(oldFont);
}

void CTimerStaticCtrl::OnTimer(uintptr_t) {
  ReadClock();
  DrawImage();
  Invalidate(true);
}

void CTimerStaticCtrl::OnPaint(gui::CDC& dc) {
  if (!m_pImageDC) return;
  gui::Rect client = GetClientRect();
  dc.BitBlt(0, 0, client.Width(), client.Height(), *m_pImageDC, 0, 0);
}

void CTimerStaticCtrl::OnDestroy() {
  ReleaseResources();
  gui::CStatic::OnDestroy();
}

void CTimerStaticCtrl::ReleaseResources() {
  m_pImageDC.reset();
  DeleteGdiObject(m_Image);
  DeleteGdiObject(m_IconBoth);
  DeleteGdiObject(m_IconA);
  DeleteGdiObject(m_IconB);
  DeleteGdiObject(m_IconDisconnected);
  DeleteUIFont(m_pDateFont);
  m_pDateFont = nullptr;
  DeleteUIFont(m_pTimeFont);
  m_pTimeFont = nullptr;
}
