// Power and energy: active, reactive and apparent powers, power factors and energies.
#pragma once
#include "blank_page.h"
#include "screen_data.h"

constexpr int IDD_POWER_AND_ENERGE_DLG = 267;

class CPowerAndEnergeDlg : public CBlankPage {
 public:
  explicit CPowerAndEnergeDlg(gui::CWnd* parent = nullptr);

  // Keeps the shared record and the display lock, sets the main window.
  void Init(const ValueScreenData* data);
  void OnDataUpdate() override;

 private:
  SharedRecord m_Record;
  CLock* m_pDisplayLock = nullptr;
};
