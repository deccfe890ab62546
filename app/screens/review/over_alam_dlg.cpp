#include "over_alam_dlg.h"

COverAlamDlg::COverAlamDlg(gui::CWnd* parent) : CBlankPage("COverAlamDlg", IDD_OVER_ALAM_DLG, parent) {}

void COverAlamDlg::Init(gui::WindowHandle mainWnd) { SetMainWnd(mainWnd); }

void COverAlamDlg::RefreshList() { TraceNotBuilt("RefreshList"); }

void COverAlamDlg::CloseRecordView() { TraceNotBuilt("CloseRecordView"); }
