// System settings with the version and identity texts.
#pragma once
#include "blank_page.h"

constexpr int IDD_PARAM_FIR_DLG = 191;

class CParamFirDlg : public CBlankPage {
 public:
  explicit CParamFirDlg(gui::CWnd* parent = nullptr);

  void Init(gui::WindowHandle mainWnd);
  void ShowVersionInfo();
};
