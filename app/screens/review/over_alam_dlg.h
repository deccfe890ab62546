// Transient alarm list: the recorded voltage events with their record viewer.
#pragma once
#include "blank_page.h"

constexpr int IDD_OVER_ALAM_DLG = 131;

class COverAlamDlg : public CBlankPage {
 public:
  explicit COverAlamDlg(gui::CWnd* parent = nullptr);

  void Init(gui::WindowHandle mainWnd);
  void RefreshList();
  void CloseRecordView();
};
