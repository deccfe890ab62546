#include "unbalence_dlg.h"

CUnbalenceDlg::CUnbalenceDlg(gui::CWnd* parent) : CBlankPage("CUnbalenceDlg", IDD_UNBALENCE_DLG, parent) {}

void CUnbalenceDlg::Init(const ValueScreenData* data) {
  m_Record = data->record;
  m_pDisplayLock = data->displayLock;
  SetMainWnd(data->mainWnd);
}

void CUnbalenceDlg::ShowValueView(int mode) {
  m_ViewMode = mode;
  if (!IsShown()) ShowWindow(true);
}

void CUnbalenceDlg::OnDataUpdate() { TraceFirstNotice("OnDataUpdate"); }
