#include "power_and_energe_dlg.h"

CPowerAndEnergeDlg::CPowerAndEnergeDlg(gui::CWnd* parent) : CBlankPage("CPowerAndEnergeDlg", IDD_POWER_AND_ENERGE_DLG, parent) {}

void CPowerAndEnergeDlg::Init(const ValueScreenData* data) {
  m_Record = data->record;
  m_pDisplayLock = data->displayLock;
  SetMainWnd(data->mainWnd);
}

void CPowerAndEnergeDlg::OnDataUpdate() { TraceFirstNotice("OnDataUpdate"); }
