// Wave recording settings.
#pragma once
#include "blank_page.h"

constexpr int IDD_RECORD_WAVE_SET_DLG = 283;

class CRecordWaveSetDlg : public CBlankPage {
 public:
  explicit CRecordWaveSetDlg(gui::CWnd* parent = nullptr);

  void Init(gui::WindowHandle mainWnd);
};
