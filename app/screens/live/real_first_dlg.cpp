#include "real_first_dlg.h"

CRealFirstDlg::CRealFirstDlg(gui::CWnd* parent) : CBlankPage("CRealFirstDlg", IDD_REAL_FIRST_DLG, parent) {}

void CRealFirstDlg::Init(const ValueScreenData* data, const SharedWave& wave) {
  m_Record = data->record;
  m_pDisplayLock = data->displayLock;
  m_Wave = wave;
  SetMainWnd(data->mainWnd);
}

void CRealFirstDlg::OnShowPage() { TraceNotBuilt("OnShowPage"); }

void CRealFirstDlg::OnDataUpdate() { TraceFirstNotice("OnDataUpdate"); }
