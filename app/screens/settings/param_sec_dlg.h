// Measurement-point parameters; its value elements are built the first time it is shown.
#pragma once
#include "blank_page.h"

constexpr int IDD_PARAM_SEC_DLG = 192;

class CParamSecDlg : public CBlankPage {
 public:
  explicit CParamSecDlg(gui::CWnd* parent = nullptr);

  void Init(gui::WindowHandle mainWnd);
  void InitOnFirstShow();
};
