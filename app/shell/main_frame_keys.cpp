// Key routing, page navigation and the window and hub messages of the main window.
#include "shell/main_frame_dlg.h"

#include "ui/base_dialog.h"
#include "shell/box_ports.h"
#include "ui/panel_keys.h"
#include "foundation/param_setter.h"

namespace {

bool IsArrow(gui::WPARAM key) { return key >= KEY_LEFT && key <= KEY_DOWN; }

}  // namespace

bool CMainFrameDlg::PreTranslateMessage(gui::Msg& msg) {
  if (msg.message == gui::WM_KEYDOWN) {
    if (msg.wParam == KEY_ESCAPE) return false;  // never cancels the main window
    if (msg.wParam == KEY_OK) return true;
    if (IsArrow(msg.wParam)) {
      OnKeyPress(uint32_t(msg.wParam));
      return true;
    }
  } else if (msg.message == gui::WM_KEYUP) {
    // Back, OK, the arrows and the shortcut keys: the same keys the modal dialogs take.
    if (IsModalPanelKey(msg.wParam)) {
      OnKeyRelease(uint32_t(msg.wParam));
      return true;
    }
    if (msg.wParam == KEY_ESCAPE) return true;
    if (msg.wParam == KEY_EXIT) {
      OnExitCommand();
      return true;
    }
  }
  return gui::CDialog::PreTranslateMessage(msg);
}

void CMainFrameDlg::OnKeyPress(uint32_t key) {
  switch (key) {
    case KEY_LEFT: m_pKeyTarget->OnPressLeft(); break;
    case KEY_UP: m_pKeyTarget->OnPressUp(); break;
    case KEY_RIGHT: m_pKeyTarget->OnPressRight(); break;
    case KEY_DOWN: m_pKeyTarget->OnPressDown(); break;
    default: break;
  }
}

void CMainFrameDlg::OnKeyRelease(uint32_t key) {
  switch (key) {
    case KEY_DOWN: m_pKeyTarget->OnKeyDown(); break;
    case KEY_UP: m_pKeyTarget->OnKeyUp(); break;
    case KEY_RIGHT: m_pKeyTarget->OnKeyRight(); break;
    case KEY_OK: m_pKeyTarget->OnKeyOk(); break;
    case KEY_BACK: LeavePage(true); break;
    case KEY_LEFT:
      if (m_pKeyTargetWnd != &m_NaviTree) {
        m_pKeyTarget->OnKeyLeft();
      } else if (m_pLastPageWnd && m_pLastPageKey) {
        m_pKeyTarget->OnKillKeyFocus();
        SetKeyTarget(m_pLastPageWnd, m_pLastPageKey);
      }
      break;
    case KEY_SHORTCUT_0: OnShortcutKey0(); break;
    case KEY_SHORTCUT_2: OnShortcutKey2(); break;
    case KEY_SHORTCUT_6: OnShortcutKey6(); break;
    case KEY_SHORTCUT_E: OnShortcutKeyE(); break;
    default: break;
  }
}

void CMainFrameDlg::LeavePage(bool focusTree) {
  if (m_pKeyTargetWnd != &m_NaviTree && m_pKeyTarget->GetEditState() == 0) {
    m_pKeyTarget->OnKillKeyFocus();
    m_pKeyTargetWnd = &m_NaviTree;
    m_pKeyTarget = &m_NaviTree;
    if (focusTree) m_NaviTree.OnSetKeyFocus();
  } else if (m_pKeyTarget->GetEditState() != 0) {
    m_pKeyTarget->OnKeyCancel();
  }
}

void CMainFrameDlg::SetKeyTarget(gui::CWnd* wnd, CkeyEvent* key) {
  m_pKeyTargetWnd = wnd;
  m_pKeyTarget = key;
  if (wnd == &m_NaviTree) {
    m_pLastPageWnd = nullptr;
    m_pLastPageKey = nullptr;
  } else {
    m_pLastPageWnd = wnd;
    m_pLastPageKey = key;
  }
  m_pKeyTarget->OnSetKeyFocus();
  SetActiveWindow();
}

void CMainFrameDlg::SetKeyTargetToCurrentPage() {
  if (m_DataCenter.GetCurrentPage()) SetKeyTarget(m_DataCenter.GetCurrentPage(), m_DataCenter.GetCurrentPageKey());
}

void CMainFrameDlg::OpenItem(void (CDataCenter::*show)(), bool pageTakesKeys) {
  (m_DataCenter.*show)();
  if (pageTakesKeys) SetKeyTargetToCurrentPage();
  else SetKeyTarget(&m_NaviTree, &m_NaviTree);
}

void CMainFrameDlg::SelectItems(std::initializer_list<int> ids) {
  LeavePage(false);
  for (int id : ids) m_NaviTree.SelectItem(id);
  m_NaviTree.OnKeyOk();
}

void CMainFrameDlg::OnShortcutKey0() {
  SelectItems({20, 21, 22});
  SetKeyTargetToCurrentPage();
}

void CMainFrameDlg::OnShortcutKey2() {
  SelectItems({1, 2});
  SetKeyTarget(&m_NaviTree, &m_NaviTree);
}

void CMainFrameDlg::OnShortcutKey6() {
  SelectItems({10});
  SetKeyTarget(&m_NaviTree, &m_NaviTree);
}

void CMainFrameDlg::OnShortcutKeyE() {
  SelectItems({70, 73});
  SetKeyTargetToCurrentPage();
}

gui::LRESULT CMainFrameDlg::WindowProc(uint32_t msg, gui::WPARAM w, gui::LPARAM l) {
  if (msg > 0x400 && msg < 0x10300 && OnAppMessage(msg)) return 1;
  return gui::CDialog::WindowProc(msg, w, l);
}

bool CMainFrameDlg::OnAppMessage(uint32_t msg) {
  switch (msg) {
    case WM_DSP_VERSION: return true;
    case WM_REFRESH_EVENT_LIST: m_DataCenter.RefreshEventList(); return true;
    case WM_REFRESH_STATISTICS_LIST: m_DataCenter.RefreshStatisticsList(); return true;
    case WM_REFRESH_ALARM_LIST: m_DataCenter.RefreshAlarmList(); return true;
    case WM_SHOW_QUEUED_BOXES: ShowQueuedBoxes(); return true;
    default: return false;
  }
}

void CMainFrameDlg::OnMessage(int32_t id, int32_t param) {
  if (id != kHubSettingsSaved) return;
  CParamSetter setter;
  setter.PublishDeviceInfo(param);
}
