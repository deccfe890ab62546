// Keys, taps and the on-screen keyboard of the system settings page: the tab row, one focus
// grid per sub-page, editing of fields in place and the drop-down lists.
#include "screens/settings/control_adapters.h"
#include "screens/settings/edit_values.h"
#include "foundation/input_validators.h"
#include "ui/msg_box.h"
#include "screens/settings/param_fir_dlg.h"
#include "ui/soft_keyboard.h"

namespace {

enum NavKey { kUp, kDown, kLeft, kRight, kOk, kCancel };

constexpr uint32_t kMsgKeyboardChar = 0x0B01;

}  // namespace

void CParamFirDlg::BuildFocusGrids() {
  CFocusGrid& net = m_Grid[kNetworkPage];
  net.Create(6, 2);
  for (int a = 0; a < 2; ++a) {
    for (int f = 0; f < 3; ++f) net.SetCell(f, a, &m_NetEdit[a][f]);
    net.SetCell(3, a, &m_DhcpBox[a]);
    net.SetCell(4, a, &m_BaudBox[a]);
    net.SetCell(5, a, &m_SaveButton);
  }
  CFocusGrid& time = m_Grid[kTimePage];
  time.Create(4, 4);
  time.SetCell(0, 0, &m_ServerEdit);
  time.SetCell(0, 1, &m_SaveServerButton);
  for (int i = 0; i < 3; ++i) {
    time.SetCell(1, i, &m_DateEdit[i]);
    time.SetCell(2, i, &m_TimeEdit[i]);
  }
  time.SetCell(2, 3, &m_SetTimeButton);
  time.SetCell(3, 0, &m_GpsCheck);
  CFocusGrid& password = m_Grid[kPasswordPage];
  password.Create(4, 1);
  for (int i = 0; i < 3; ++i) password.SetCell(i, 0, &m_PasswordEdit[i]);
  password.SetCell(3, 0, &m_SaveButton);
}

CFocusGrid* CParamFirDlg::OpenGrid() { return m_SubPage == kInfoPage ? nullptr : &m_Grid[m_SubPage]; }

gui::CWnd* CParamFirDlg::GetFocusedControl() {
  CFocusGrid* grid = OpenGrid();
  return m_InPage && grid ? grid->CurrentControl() : nullptr;
}

CPQEdit* CParamFirDlg::EditedField(int page) { return dynamic_cast<CPQEdit*>(m_Grid[page].CurrentControl()); }

void CParamFirDlg::MoveFocus() {
  if (!m_InPage) m_PrevFocusTab = m_FocusTab;
  else if (CFocusGrid* grid = OpenGrid()) grid->MoveFocus();
  Redraw();
}

void CParamFirDlg::OnKeyLeft() { OnNavKey(kLeft); }
void CParamFirDlg::OnKeyRight() { OnNavKey(kRight); }
void CParamFirDlg::OnKeyUp() { OnNavKey(kUp); }
void CParamFirDlg::OnKeyDown() { OnNavKey(kDown); }
void CParamFirDlg::OnKeyOk() { OnNavKey(kOk); }
void CParamFirDlg::OnKeyCancel() { OnNavKey(kCancel); }

void CParamFirDlg::OnNavKey(int key) {
  if (!m_InPage) KeyOnTabRow(key);
  else if (m_SubPage == kNetworkPage) KeyOnNetwork(key);
  else if (m_SubPage == kTimePage) KeyOnTime(key);
  else if (m_SubPage == kPasswordPage) KeyOnPassword(key);
}

void CParamFirDlg::KeyOnTabRow(int key) {
  switch (key) {
    case kLeft:
      m_FocusTab = (m_FocusTab + kSubPageCount - 1) % kSubPageCount;
      MoveFocus();
      break;
    case kRight:
      m_FocusTab = (m_FocusTab + 1) % kSubPageCount;
      MoveFocus();
      break;
    case kOk: OpenSubPage(m_FocusTab); break;
    case kDown:
      if (m_SubPage == kInfoPage) break;
      m_InPage = 1;
      MoveFocus();
      break;
    default: break;
  }
}

void CParamFirDlg::BeginEdit(CPQEdit& field, int& editingFlag) {
  editingFlag = 1;
  SetEditState(1);
  field.GetText(&m_EditStartText);
  field.SetSelected(true);
  field.ToggleEdit();
}

void CParamFirDlg::EndEdit(CPQEdit& field, int& editingFlag) {
  if (!editingFlag) return;
  editingFlag = 0;
  SetEditState(0);
  field.CancelEdit();
  field.SetSelected(false);
  Redraw();
}

void CParamFirDlg::KeyOnNetwork(int key) {
  CFocusGrid& grid = m_Grid[kNetworkPage];
  CComboBoxExtend& box = m_BaudBox[grid.column];
  if (m_Editing1) {
    CPQEdit& field = *EditedField(kNetworkPage);
    switch (key) {
      case kUp: field.IncreaseDigit(); break;
      case kDown: field.DecreaseDigit(); break;
      case kLeft: field.MoveCursorLeft(); break;
      case kRight: field.MoveCursorRight(); break;
      case kOk: EndNetworkEdit(field); break;
      case kCancel: CancelNetworkEdit(field); break;
      default: break;
    }
    return;
  }
  if (m_ListOpen1) {
    switch (key) {
      case kUp: box.SelectPrev(); break;
      case kDown: box.SelectNext(); break;
      case kOk:
        m_ListOpen1 = 0;
        SetEditState(0);
        box.CommitSelection();
        if (HasChanges()) MarkModified();
        else m_SaveButton.EnableWindow(false);
        break;
      case kCancel:
        m_ListOpen1 = 0;
        SetEditState(0);
        box.HideDropDown();
        break;
      default: break;
    }
    return;
  }
  switch (key) {
    case kUp:
      if (grid.row == 0) m_InPage = 0;
      else grid.row = grid.row == 4 ? 2 : grid.row - 1;
      break;
    case kDown:
      if (grid.row == 5) return;
      grid.row = grid.row == 2 ? 4 : grid.row + 1;
      break;
    case kLeft:
      if (grid.column == 0) return;
      grid.column = 0;
      break;
    case kRight:
      if (grid.column == 1) return;
      grid.column = 1;
      break;
    case kOk:
      if (grid.row <= 2) {
        BeginEdit(*EditedField(kNetworkPage), m_Editing1);
      } else if (grid.row == 4) {
        m_ListOpen1 = 1;
        SetEditState(1);
        box.ShowDropDown();
      } else if (m_SaveButton.IsWindowEnabled()) {
        OnSave();
      } else {
        TapControl(m_SaveButton, true);
      }
      return;
    default: return;
  }
  MoveFocus();
}

void CParamFirDlg::EndNetworkEdit(CPQEdit& field) {
  std::string text;
  field.GetText(&text);
  const bool isMask = m_Grid[kNetworkPage].row == 1;
  if (!(isMask ? IsValidSubnetMask(text) : IsValidIpAddress(text))) {
    CancelNetworkEdit(field);
    ShowWarningBox("请检查IP范围");
    return;
  }
  if (HasChanges()) MarkModified();
  else m_SaveButton.EnableWindow(false);
  EndEdit(field, m_Editing1);
}

void CParamFirDlg::CancelNetworkEdit(CPQEdit& field) {
  field.SetText(m_EditStartText, false);
  EndEdit(field, m_Editing1);
}

void CParamFirDlg::KeyOnTime(int key) {
  CFocusGrid& grid = m_Grid[kTimePage];
  if (m_Editing2) {
    CPQEdit& field = *EditedField(kTimePage);
    switch (key) {
      case kUp: field.IncreaseDigit(); break;
      case kDown: field.DecreaseDigit(); break;
      case kLeft: field.MoveCursorLeft(); break;
      case kRight: field.MoveCursorRight(); break;
      case kOk: EndTimeEdit(field); break;
      case kCancel: CancelTimeEdit(field); break;
      default: break;
    }
    return;
  }
  switch (key) {
    case kUp:
      if (grid.row == 0) {
        m_InPage = 0;
        break;
      }
      if (!grid.IsEnabled(grid.row - 1, grid.column)) grid.column = 0;
      --grid.row;
      break;
    case kDown:
      if (grid.row == 3) return;
      if (!grid.IsEnabled(grid.row + 1, grid.column)) grid.column = 0;
      ++grid.row;
      break;
    case kLeft:
      if (grid.column == 0) return;
      --grid.column;
      break;
    case kRight: {
      const int lastColumn[] = {1, 2, 3, 0};
      if (grid.column >= lastColumn[grid.row]) return;
      ++grid.column;
      break;
    }
    case kOk: OkOnTime(); return;
    default: return;
  }
  MoveFocus();
}

void CParamFirDlg::OkOnTime() {
  CFocusGrid& grid = m_Grid[kTimePage];
  if (grid.row == 3) {
    m_KeyToggle = 1;
    ChangeSyncType();
  } else if (grid.row == 0 && grid.column == 0) {
    BeginEdit(m_ServerEdit, m_Editing2);
    TapControl(m_ServerEdit, false);
  } else if (grid.row == 0) {
    TapControl(m_SaveServerButton, true);
  } else if (grid.column == 3) {
    TapControl(m_SetTimeButton, false);
  } else {
    CPQEdit& field = *EditedField(kTimePage);
    if (&field == &m_DateEdit[2]) ClampDay();
    BeginEdit(field, m_Editing2);
    GetEditFloat(CPQEditAdapter(field), &m_EditStartValue);
  }
}

void CParamFirDlg::EndTimeEdit(CPQEdit& field) {
  if (&field == &m_ServerEdit) {
    std::string text;
    field.GetText(&text);
    if (text != m_StoredServer) {
      m_Modified = 1;
      m_SaveServerButton.EnableWindow(true);
    } else {
      m_SaveServerButton.EnableWindow(false);
    }
  }
  ClampDay();
  EndEdit(field, m_Editing2);
}

void CParamFirDlg::CancelTimeEdit(CPQEdit& field) {
  if (&field == &m_ServerEdit) field.SetText(m_EditStartText, false);
  else SetEditFromFloat(field, m_EditStartValue);
  EndEdit(field, m_Editing2);
}

void CParamFirDlg::KeyOnPassword(int key) {
  CFocusGrid& grid = m_Grid[kPasswordPage];
  switch (key) {
    case kUp:
      m_PasswordMessage.clear();
      if (grid.row == 0) m_InPage = 0;
      else --grid.row;
      break;
    case kDown:
      if (grid.row >= 3) return;
      ++grid.row;
      break;
    case kOk:
      if (gui::CWnd* control = grid.CurrentControl()) TapControl(*control, grid.row < 3);
      return;
    default: return;
  }
  MoveFocus();
}

void CParamFirDlg::TapControl(gui::CWnd& control, bool doubleTap) {
  const gui::Rect r = control.GetWindowRect();
  SimulateClick(r.left + r.Width() / 2, r.top + r.Height() / 2, doubleTap);
}

bool CParamFirDlg::PreTranslateMessage(gui::Msg& msg) {
  if (msg.message == gui::WM_CHAR || msg.message == kMsgKeyboardChar) return true;
  if (msg.message == gui::WM_LBUTTONDBLCLK) {
    OpenKeyboardAt(msg.hwnd);
    return true;
  }
  return CBaseDialog::PreTranslateMessage(msg);
}

bool CParamFirDlg::OpenKeyboardAt(gui::WindowHandle target) {
  if (m_SubPage == kNetworkPage) {
    for (int a = 0; a < 2; ++a)
      for (int f = 0; f < 3; ++f)
        if (m_NetEdit[a][f].GetHandle() == target) {
          if (!RunFieldKeyboard(m_NetEdit[a][f], kLanFields[a][f], KEYBOARD_LAYOUT_NUMERIC)) return false;
          if (HasChanges()) MarkModified();
          else m_SaveButton.EnableWindow(false);
          return true;
        }
  } else if (m_SubPage == kTimePage && m_ServerEdit.GetHandle() == target) {
    if (!RunFieldKeyboard(m_ServerEdit, kSntpServerField, KEYBOARD_LAYOUT_NUMERIC)) return false;
    std::string text;
    m_ServerEdit.GetText(&text);
    m_Modified = text != m_StoredServer ? 1 : m_Modified;
    m_SaveServerButton.EnableWindow(text != m_StoredServer);
    return true;
  } else if (m_SubPage == kPasswordPage) {
    for (int i = 0; i < 3; ++i)
      if (m_PasswordEdit[i].GetHandle() == target)
        return RunFieldKeyboard(m_PasswordEdit[i], kPasswordFields[i], KEYBOARD_LAYOUT_PASSWORD);
  }
  return false;
}
