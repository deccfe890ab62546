// Real-time values: r.m.s. values, frequency and the derived quantities of every phase.
#pragma once
#include "blank_page.h"
#include "screen_data.h"

constexpr int IDD_REAL_FIRST_DLG = 134;

class CRealFirstDlg : public CBlankPage {
 public:
  explicit CRealFirstDlg(gui::CWnd* parent = nullptr);

  // Keeps the shared record, the display lock and the live waveform buffer, sets the main window.
  void Init(const ValueScreenData* data, const SharedWave& wave);
  void OnShowPage();
  void OnDataUpdate() override;

 private:
  SharedRecord m_Record;
  CLock* m_pDisplayLock = nullptr;
  SharedWave m_Wave;
};
