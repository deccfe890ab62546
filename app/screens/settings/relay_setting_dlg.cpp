#include "relay_setting_dlg.h"

CRelaySettingDlg::CRelaySettingDlg(gui::CWnd* parent) : CBlankPage("CRelaySettingDlg", IDD_RELAY_SETTING_DLG, parent) {}

void CRelaySettingDlg::Init(gui::WindowHandle mainWnd) { SetMainWnd(mainWnd); }
