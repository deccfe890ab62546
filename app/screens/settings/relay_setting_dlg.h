// Relay settings.
#pragma once
#include "blank_page.h"

constexpr int IDD_RELAY_SETTING_DLG = 285;

class CRelaySettingDlg : public CBlankPage {
 public:
  explicit CRelaySettingDlg(gui::CWnd* parent = nullptr);

  void Init(gui::WindowHandle mainWnd);
};
