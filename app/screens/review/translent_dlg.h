// Event list: the SOE records of a chosen day.
#pragma once
#include "blank_page.h"

constexpr int IDD_TRANSLENT_DLG = 218;

class CTranslentDlg : public CBlankPage {
 public:
  explicit CTranslentDlg(gui::CWnd* parent = nullptr);

  void Init(gui::WindowHandle mainWnd);
  void OnBtnUpdate();
};
