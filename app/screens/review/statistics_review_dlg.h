// Statistics review: the daily statistics files by month and day.
#pragma once
#include "blank_page.h"

constexpr int IDD_STATISTICS_REVIEW_DLG = 262;

class CStatisticsReviewDlg : public CBlankPage {
 public:
  explicit CStatisticsReviewDlg(gui::CWnd* parent = nullptr);

  void Init(gui::WindowHandle mainWnd);
  void Refresh();
  void ResetView();
};
