#include "record_wave_set_dlg.h"

CRecordWaveSetDlg::CRecordWaveSetDlg(gui::CWnd* parent) : CBlankPage("CRecordWaveSetDlg", IDD_RECORD_WAVE_SET_DLG, parent) {}

void CRecordWaveSetDlg::Init(gui::WindowHandle mainWnd) { SetMainWnd(mainWnd); }
