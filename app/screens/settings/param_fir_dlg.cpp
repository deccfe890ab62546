#include "param_fir_dlg.h"

CParamFirDlg::CParamFirDlg(gui::CWnd* parent) : CBlankPage("CParamFirDlg", IDD_PARAM_FIR_DLG, parent) {}

void CParamFirDlg::Init(gui::WindowHandle mainWnd) { SetMainWnd(mainWnd); }

void CParamFirDlg::ShowVersionInfo() { TraceNotBuilt("ShowVersionInfo"); }
