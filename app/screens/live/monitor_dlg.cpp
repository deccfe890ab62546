#include "monitor_dlg.h"

CMonitorDlg::CMonitorDlg(gui::CWnd* parent) : CBlankPage("CMonitorDlg", IDD_MONITOR_DLG, parent) {}

void CMonitorDlg::Init(const WaveScreenData* data, const SharedRecord& record) {
  m_Wave = data->wave;
  m_pDisplayLock = data->displayLock;
  m_Record = record;
  SetMainWnd(data->mainWnd);
}

void CMonitorDlg::ShowVoltageWaves() { TraceNotBuilt("ShowVoltageWaves"); }

void CMonitorDlg::ShowCurrentWaves() { TraceNotBuilt("ShowCurrentWaves"); }

void CMonitorDlg::ShowAllWaves() { TraceNotBuilt("ShowAllWaves"); }

void CMonitorDlg::OnShowPage() { TraceNotBuilt("OnShowPage"); }

void CMonitorDlg::OnWaveUpdate() { TraceFirstNotice("OnWaveUpdate"); }
