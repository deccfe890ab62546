// Fluctuation and flicker: voltage fluctuation and the short- and long-term flicker severities.
#pragma once
#include "blank_page.h"
#include "screen_data.h"

constexpr int IDD_FLUCT_FLICK = 263;

class CFluctFlick : public CBlankPage {
 public:
  explicit CFluctFlick(gui::CWnd* parent = nullptr);

  // Keeps the shared record and the display lock, sets the main window.
  void Init(const ValueScreenData* data);
  void ShowFluctuationView();
  void ShowFlickerView();
  void OnDataUpdate() override;

 private:
  SharedRecord m_Record;
  CLock* m_pDisplayLock = nullptr;
};
