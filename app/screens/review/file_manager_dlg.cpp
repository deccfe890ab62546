#include "file_manager_dlg.h"

CFileManagerDlg::CFileManagerDlg(gui::CWnd* parent) : CBlankPage("CFileManagerDlg", IDD_FILE_MANAGER_DLG, parent) {}

void CFileManagerDlg::Init(gui::WindowHandle mainWnd) { SetMainWnd(mainWnd); }

void CFileManagerDlg::ClearStatusText() { TraceNotBuilt("ClearStatusText"); }
