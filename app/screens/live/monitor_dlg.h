// The waveform monitor: the live waveforms of the voltages, the currents or all channels.
#pragma once
#include "blank_page.h"
#include "screen_data.h"

constexpr int IDD_MONITOR_DLG = 132;

class CMonitorDlg : public CBlankPage {
 public:
  explicit CMonitorDlg(gui::CWnd* parent = nullptr);

  // Keeps the waveform buffer, the display lock and the record, sets the main window.
  void Init(const WaveScreenData* data, const SharedRecord& record);
  void ShowVoltageWaves();
  void ShowCurrentWaves();
  void ShowAllWaves();
  void OnShowPage();
  void OnWaveUpdate() override;

 private:
  SharedWave m_Wave;
  CLock* m_pDisplayLock = nullptr;
  SharedRecord m_Record;
};
