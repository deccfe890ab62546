#include "param_sec_dlg.h"

CParamSecDlg::CParamSecDlg(gui::CWnd* parent) : CBlankPage("CParamSecDlg", IDD_PARAM_SEC_DLG, parent) {}

void CParamSecDlg::Init(gui::WindowHandle mainWnd) { SetMainWnd(mainWnd); }

void CParamSecDlg::InitOnFirstShow() { TraceNotBuilt("InitOnFirstShow"); }
