// Real-time values: r.m.s. values, frequency and the derived quantities of every phase.
#pragma once
#include "blank_page.h"
#include "screen_data.h"

constexpr int IDD_REAL_FIRST_DLG = 134;

class CRealFirstDlg : public CBlankPage {
 public:
  explicit CRealFirstDlg(gui::CWnd* parent = nullptr);

  // Keeps the shared record, the display lock and the live waveform buffer, sets the main window.
  void Init(const ValueScreenData* data, uint8_t* waveBuffer);
  void OnShowPage();
  void OnDataUpdate() override;

 private:
  MeasureRecord* m_pRecord = nullptr;
  CLock* m_pDisplayLock = nullptr;
  uint8_t* m_pWaveBuffer = nullptr;
};
