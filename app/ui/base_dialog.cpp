#include "ui/base_dialog.h"

#include "gui/desktop.h"
#include "ui/panel_keys.h"

CBaseDialog::CBaseDialog(int templateId, gui::CWnd* parent) : gui::CDialog(templateId, parent) {}

static bool IsRoutedKey(gui::WPARAM key) { return key == KEY_EXIT || IsModalPanelKey(key); }

bool CBaseDialog::PreTranslateMessage(gui::Msg& msg) {
  if (msg.wParam == KEY_ESCAPE) return true;
  if (msg.message == WM_WAVE_UPDATE) {
    OnWaveUpdate();
    return true;
  }
  if (msg.message == WM_DATA_UPDATE) {
    OnDataUpdate();
    return true;
  }
  if (msg.message == gui::WM_KEYDOWN && IsRoutedKey(msg.wParam)) {
    if (gui::CWnd* main = gui::CWnd::FromHandle(m_hMainWnd)) {
      main->SetActiveWindow();
      main->SetFocus();
    }
    gui::PostMessage(m_hMainWnd, gui::WM_KEYDOWN, msg.wParam, msg.lParam);
    return true;
  }
  return gui::CDialog::PreTranslateMessage(msg);
}

bool CBaseDialog::IsActive() { return GetActiveWindow() == this || GetFocus() == this; }

void CBaseDialog::ActivateSelf(gui::CWnd* wnd) {
  if (wnd == this) SetActiveWindow();
}

bool CBaseDialog::PostWaveUpdate() const { return PostMessage(WM_WAVE_UPDATE, 0, 0); }
bool CBaseDialog::PostDataUpdate() const { return PostMessage(WM_DATA_UPDATE, 0, 0); }

void CBaseDialog::SimulateClick(int x, int y, bool doubleClick) {
  gui::CDesktop* desktop = gui::CDesktop::Get();
  if (!desktop) return;
  gui::Point saved = desktop->GetCursorPos();
  for (int i = 0; i < (doubleClick ? 2 : 1); ++i) {
    desktop->InjectTouch({x, y}, gui::TouchAction::Down);
    desktop->InjectTouch({x, y}, gui::TouchAction::Up);
  }
  desktop->SetCursorPos(saved);
  if (gui::CWnd* main = gui::CWnd::FromHandle(m_hMainWnd)) {
    main->SetActiveWindow();
    main->SetFocus();
  }
  desktop->InvalidateAll(false);
}
