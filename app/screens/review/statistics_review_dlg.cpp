#include "statistics_review_dlg.h"

CStatisticsReviewDlg::CStatisticsReviewDlg(gui::CWnd* parent) : CBlankPage("CStatisticsReviewDlg", IDD_STATISTICS_REVIEW_DLG, parent) {}

void CStatisticsReviewDlg::Init(gui::WindowHandle mainWnd) { SetMainWnd(mainWnd); }

void CStatisticsReviewDlg::Refresh() { TraceNotBuilt("Refresh"); }

void CStatisticsReviewDlg::ResetView() { TraceNotBuilt("ResetView"); }
