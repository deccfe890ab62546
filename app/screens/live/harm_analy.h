// Harmonic analysis: spectra and tables of the voltage and current harmonics and their powers.
#pragma once
#include "blank_page.h"
#include "screen_data.h"

constexpr int IDD_HARM_ANALY = 130;

class CHarmAnaly : public CBlankPage {
 public:
  explicit CHarmAnaly(gui::CWnd* parent = nullptr);

  // Keeps the shared record and the record lock, sets the main window.
  void Init(const HarmonicScreenData* data);
  void ShowVoltageSpectrum();
  void ShowVoltageTable();
  void ShowCurrentSpectrum();
  void ShowCurrentTable();
  void ShowContentTable();
  void ShowVoltageCurrentTable();
  void ShowHarmonicPowerTable();
  void OnDataUpdate() override;

 private:
  SharedRecord m_Record;
  CLock* m_pDisplayLock = nullptr;
};
