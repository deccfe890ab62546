#include "real_first_dlg.h"

CRealFirstDlg::CRealFirstDlg(gui::CWnd* parent) : CBlankPage("CRealFirstDlg", IDD_REAL_FIRST_DLG, parent) {}

void CRealFirstDlg::Init(const ValueScreenData* data, uint8_t* waveBuffer) {
  m_pRecord = data->record;
  m_pDisplayLock = data->displayLock;
  m_pWaveBuffer = waveBuffer;
  SetMainWnd(data->mainWnd);
}

void CRealFirstDlg::OnShowPage() { TraceNotBuilt("OnShowPage"); }

void CRealFirstDlg::OnDataUpdate() { TraceFirstNotice("OnDataUpdate"); }
