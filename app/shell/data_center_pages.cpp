// Page switching, the display notices and the event sink of the data center.
#include <type_traits>

#include "comm/app_data_promulgator.h"
#include "core/alarm_output_listeners.h"
#include "shell/data_center.h"
#include "screens/review/file_manager_dlg.h"
#include "screens/live/fluct_flick.h"
#include "screens/live/harm_analy.h"
#include "screens/live/monitor_dlg.h"
#include "screens/review/over_alam_dlg.h"
#include "screens/settings/param_fir_dlg.h"
#include "screens/settings/param_sec_dlg.h"
#include "screens/live/power_and_energe_dlg.h"
#include "screens/live/real_first_dlg.h"
#include "screens/settings/record_wave_set_dlg.h"
#include "screens/settings/relay_setting_dlg.h"
#include "screens/review/statistics_review_dlg.h"
#include "screens/review/translent_dlg.h"
#include "screens/live/unbalence_dlg.h"
#include "screens/settings/wire_conn_type.h"

namespace {

template <class Page>
bool IsVisible(Page* page) {
  return page && page->IsWindow() && page->IsShown();
}

template <class Page>
void HideIfVisible(Page* page) {
  if (IsVisible(page)) page->ShowWindow(false);
}

}  // namespace

int CDataCenter::NotifyWaveUpdate() {
  if (m_pMonitorDlg) m_pMonitorDlg->PostWaveUpdate();
  return 1;
}

int CDataCenter::NotifyDataUpdate() {
  for (CBaseDialog* page : {static_cast<CBaseDialog*>(m_pHarmAnaly), static_cast<CBaseDialog*>(m_pRealFirstDlg),
                            static_cast<CBaseDialog*>(m_pFluctFlick), static_cast<CBaseDialog*>(m_pUnbalenceDlg),
                            static_cast<CBaseDialog*>(m_pPowerAndEnergeDlg)})
    if (page) page->PostDataUpdate();
  return 1;
}

int CDataCenter::OnRecordState(uint32_t number, int32_t state) {
  return AppDataPromulgator::GetInstance()->DistributeRecordState(int32_t(number), state);
}

int CDataCenter::OnComtradeWriteBegin(int32_t kind) {
  AppDataPromulgator::GetInstance()->OnDataCenterNotify2(uint32_t(kind));
  return CAlarmOutputAdapter::GetInstance()->OnComtradeWriteBegin(kind);
}

int CDataCenter::OnComtradeWriteEnd(int32_t kind) {
  AppDataPromulgator::GetInstance()->OnDataCenterNotify3(uint32_t(kind));
  return CAlarmOutputAdapter::GetInstance()->OnComtradeWriteEnd(kind);
}

bool CDataCenter::SetKeyPage(CBaseDialog* page, CkeyEvent* key) {
  if (page == m_pCurrentPage) return true;
  m_pCurrentPage = page;
  m_pCurrentPageKey = key;
  return false;
}

void CDataCenter::HideAllPages() {
  HideLivePages();
  HideOtherPages();
}

void CDataCenter::HideLivePages() {
  HideIfVisible(m_pHarmAnaly);
  HideIfVisible(m_pMonitorDlg);
  HideIfVisible(m_pRealFirstDlg);
  HideIfVisible(m_pFluctFlick);
  HideIfVisible(m_pUnbalenceDlg);
  HideIfVisible(m_pPowerAndEnergeDlg);
  if (IsVisible(m_pWireConnType)) {
    m_pWireConnType->HideWirePicture();
    m_pWireConnType->ShowWindow(false);
  }
  HideIfVisible(m_pParamFirDlg);
  HideIfVisible(m_pRecordWaveSetDlg);
  HideIfVisible(m_pRelaySettingDlg);
}

void CDataCenter::HideOtherPages() {
  if (IsVisible(m_pOverAlamDlg)) {
    m_pOverAlamDlg->ShowWindow(false);
    m_pOverAlamDlg->CloseRecordView();
  }
  HideIfVisible(m_pTranslentDlg);
  if (IsVisible(m_pFileManagerDlg)) {
    m_pFileManagerDlg->ShowWindow(false);
    m_pFileManagerDlg->ClearStatusText();
  }
  HideIfVisible(m_pParamSecDlg);
  if (IsVisible(m_pStatisticsReviewDlg)) {
    m_pStatisticsReviewDlg->ResetView();
    m_pStatisticsReviewDlg->ShowWindow(false);
  }
}

void CDataCenter::RefreshEventList() {
  if (m_pTranslentDlg) m_pTranslentDlg->OnBtnUpdate();
}

void CDataCenter::RefreshAlarmList() {
  if (m_pOverAlamDlg) m_pOverAlamDlg->RefreshList();
}

void CDataCenter::RefreshStatisticsList() {
  if (m_pStatisticsReviewDlg) m_pStatisticsReviewDlg->Refresh();
}

template <class Page>
Page* CDataCenter::CreateOnDemand(Page*& slot) {
  if (slot) return slot;
  auto* page = new (std::nothrow) Page(nullptr);
  if (!page) return nullptr;
  if (!OpenPage(*page)) {
    delete page;
    return nullptr;
  }
  if constexpr (std::is_same_v<Page, CWireConnType>) page->SetMainWnd(m_hMainWnd);
  else page->Init(m_hMainWnd);
  slot = page;
  return slot;
}

// `view` runs on the page when new (between hiding the others and showing it) and when again.
template <class Page, class View>
void CDataCenter::SwitchPage(Page* page, View view) {
  if (!page) return;
  if (SetKeyPage(page, page)) {
    view(*page);
    return;
  }
  HideAllPages();
  view(*page);
  page->ShowWindow(true);
}

void CDataCenter::ShowMonitorPage1() {
  SwitchPage(m_pMonitorDlg, [](CMonitorDlg& p) { p.ShowVoltageWaves(); });
}
void CDataCenter::ShowMonitorPage2() {
  SwitchPage(m_pMonitorDlg, [](CMonitorDlg& p) { p.ShowCurrentWaves(); });
}
void CDataCenter::ShowMonitorPage3() {
  SwitchPage(m_pMonitorDlg, [](CMonitorDlg& p) { p.ShowAllWaves(); });
}
void CDataCenter::ShowHarmonicPage1() {
  SwitchPage(m_pHarmAnaly, [](CHarmAnaly& p) { p.ShowVoltageSpectrum(); });
}
void CDataCenter::ShowHarmonicPage2() {
  SwitchPage(m_pHarmAnaly, [](CHarmAnaly& p) { p.ShowVoltageTable(); });
}
void CDataCenter::ShowHarmonicPage3() {
  SwitchPage(m_pHarmAnaly, [](CHarmAnaly& p) { p.ShowCurrentSpectrum(); });
}
void CDataCenter::ShowHarmonicPage4() {
  SwitchPage(m_pHarmAnaly, [](CHarmAnaly& p) { p.ShowCurrentTable(); });
}
void CDataCenter::ShowHarmonicPage5() {
  SwitchPage(m_pHarmAnaly, [](CHarmAnaly& p) { p.ShowContentTable(); });
}
void CDataCenter::ShowHarmonicPage6() {
  SwitchPage(m_pHarmAnaly, [](CHarmAnaly& p) { p.ShowVoltageCurrentTable(); });
}
void CDataCenter::ShowHarmonicPage7() {
  SwitchPage(m_pHarmAnaly, [](CHarmAnaly& p) { p.ShowHarmonicPowerTable(); });
}

void CDataCenter::ShowRealValuePage() {
  if (!m_pRealFirstDlg) return;
  if (SetKeyPage(m_pRealFirstDlg, m_pRealFirstDlg)) {
    m_pRealFirstDlg->OnShowPage();
    return;
  }
  HideAllPages();
  m_pRealFirstDlg->ShowWindow(true);
}

void CDataCenter::ShowFlickerPage1() {
  SwitchPage(m_pFluctFlick, [](CFluctFlick& p) {
    p.ShowFluctuationView();
    if (p.IsShown()) p.Invalidate(true);
  });
}

void CDataCenter::ShowFlickerPage2() {
  SwitchPage(m_pFluctFlick, [](CFluctFlick& p) {
    p.ShowFlickerView();
    if (p.IsShown()) p.Invalidate(true);
  });
}

void CDataCenter::ShowUnbalancePage(int mode) {
  if (!m_pUnbalenceDlg) return;
  if (SetKeyPage(m_pUnbalenceDlg, m_pUnbalenceDlg) && m_pUnbalenceDlg->GetViewMode() == mode) return;
  HideAllPages();
  m_pUnbalenceDlg->ShowValueView(mode);
}

void CDataCenter::ShowUnbalancePage1() { ShowUnbalancePage(1); }
void CDataCenter::ShowUnbalancePage2() { ShowUnbalancePage(0); }

void CDataCenter::ShowWhenNew(CBaseDialog* page) {
  if (!page || SetKeyPage(page, page)) return;
  HideAllPages();
  page->ShowWindow(true);
}

void CDataCenter::ShowPowerPage() { ShowWhenNew(m_pPowerAndEnergeDlg); }
void CDataCenter::ShowRecordWaveSetPage() { ShowWhenNew(CreateOnDemand(m_pRecordWaveSetDlg)); }
void CDataCenter::ShowRelaySettingPage() { ShowWhenNew(CreateOnDemand(m_pRelaySettingDlg)); }
void CDataCenter::ShowWireConnTypePage() { ShowWhenNew(CreateOnDemand(m_pWireConnType)); }
void CDataCenter::ShowStatisticsPage() { ShowWhenNew(CreateOnDemand(m_pStatisticsReviewDlg)); }
void CDataCenter::ShowFileManagerPage() { ShowWhenNew(CreateOnDemand(m_pFileManagerDlg)); }
void CDataCenter::ShowEventListPage() { ShowWhenNew(CreateOnDemand(m_pTranslentDlg)); }

void CDataCenter::ShowTransientAlarmPage() {
  COverAlamDlg* page = CreateOnDemand(m_pOverAlamDlg);
  if (!page) return;
  // Hidden and shown again also when on show, which closes its record view.
  SetKeyPage(page, page);
  HideAllPages();
  page->ShowWindow(true);
}

void CDataCenter::ShowParamSecPage() {
  CParamSecDlg* page = CreateOnDemand(m_pParamSecDlg);
  if (!page || SetKeyPage(page, page)) return;
  HideAllPages();
  page->InitOnFirstShow();
  page->ShowWindow(true);
}

void CDataCenter::ShowParamFirPage() {
  if (!m_pParamFirDlg || SetKeyPage(m_pParamFirDlg, m_pParamFirDlg)) return;
  HideAllPages();
  if (g_bVersionInfoPending) {
    m_pParamFirDlg->ShowVersionInfo();
    g_bVersionInfoPending = false;
  }
  m_pParamFirDlg->ShowWindow(true);
}
