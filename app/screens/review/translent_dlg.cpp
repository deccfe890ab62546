#include "translent_dlg.h"

CTranslentDlg::CTranslentDlg(gui::CWnd* parent) : CBlankPage("CTranslentDlg", IDD_TRANSLENT_DLG, parent) {}

void CTranslentDlg::Init(gui::WindowHandle mainWnd) { SetMainWnd(mainWnd); }

void CTranslentDlg::OnBtnUpdate() { TraceNotBuilt("OnBtnUpdate"); }
