// The data center headless: its start and release, page switching from another page and again,
// the display notices and the event sink.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "ui/base_dialog.h"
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
#include "shell_test_env.h"
#include "screens/review/statistics_review_dlg.h"
#include "screens/review/translent_dlg.h"
#include "screens/live/unbalence_dlg.h"
#include "screens/settings/wire_conn_type.h"

namespace {

using namespace shelltest;
using Lines = std::vector<std::string>;

constexpr const char* kPageLine = " (page not built yet)";

class DataCenterTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_TRUE(main.CreateWindow(nullptr, {0, 0, 640, 480}, gui::WS_VISIBLE, 0));
    DataCenterStartRecord start;
    start.mainWnd = main.GetHandle();
    ASSERT_TRUE(center.Init(start)) << ::testing::PrintToString(TakeDebug());
    TakeDebug();
  }
  void TearDown() override {
    center.Release();
    main.DestroyWindow();
    ShellTest::TearDown();
  }
  // Every page that exists, for "which are shown".
  std::vector<CBaseDialog*> Pages() const {
    std::vector<CBaseDialog*> pages = {
        center.GetMonitorPage(),       center.GetHarmonicPage(),     center.GetRealValuePage(),
        center.GetEventListPage(),     center.GetAlarmListPage(),    center.GetFileManagerPage(),
        center.GetStatisticsPage(),    center.GetFlickerPage(),      center.GetUnbalancePage(),
        center.GetPowerPage(),         center.GetParamSecPage(),     center.GetParamFirPage(),
        center.GetRecordWaveSetPage(), center.GetRelaySettingPage(), center.GetWireConnTypePage()};
    std::erase(pages, nullptr);
    return pages;
  }
  std::vector<CBaseDialog*> ShownPages() const {
    std::vector<CBaseDialog*> shown;
    for (CBaseDialog* p : Pages())
      if (p->IsShown()) shown.push_back(p);
    return shown;
  }
  gui::CWnd main;
  CDataCenter center;
};

TEST_F(DataCenterTest, StartsTheTenResidentPagesHiddenInThePageArea) {
  std::vector<CBaseDialog*> pages = Pages();
  EXPECT_EQ(pages.size(), 10u);
  for (CBaseDialog* page : pages) {
    EXPECT_TRUE(page->IsWindow());
    EXPECT_FALSE(page->IsShown());
    EXPECT_EQ(page->GetRectInParent(), (gui::Rect{0, 0, 525, 480}));
    EXPECT_EQ(page->GetMainWnd(), main.GetHandle());
  }
  EXPECT_EQ(center.GetCurrentPage(), nullptr);
  EXPECT_NE(center.GetDataManager(), nullptr);
  EXPECT_TRUE(center.GetChannels().empty());
}

struct PageRow {
  const char* operation;
  void (CDataCenter::*show)();
  std::function<CBaseDialog*(const CDataCenter&)> page;
  Lines whenNew, whenAgain;
};

TEST_F(DataCenterTest, EveryPageOperationFromAnotherPageAndAgain) {
  auto monitor = [](const CDataCenter& c) -> CBaseDialog* { return c.GetMonitorPage(); };
  auto harmonic = [](const CDataCenter& c) -> CBaseDialog* { return c.GetHarmonicPage(); };
  auto flicker = [](const CDataCenter& c) -> CBaseDialog* { return c.GetFlickerPage(); };
  const PageRow rows[] = {
      {"ShowMonitorPage1", &CDataCenter::ShowMonitorPage1, monitor, {}, {}},
      {"ShowMonitorPage2", &CDataCenter::ShowMonitorPage2, monitor, {}, {}},
      {"ShowMonitorPage3", &CDataCenter::ShowMonitorPage3, monitor, {}, {}},
      {"ShowRealValuePage",
       &CDataCenter::ShowRealValuePage,
       [](const CDataCenter& c) -> CBaseDialog* { return c.GetRealValuePage(); },
       {},
       {}},
      {"ShowHarmonicPage1", &CDataCenter::ShowHarmonicPage1, harmonic, {}, {}},
      {"ShowHarmonicPage2", &CDataCenter::ShowHarmonicPage2, harmonic, {}, {}},
      {"ShowHarmonicPage3", &CDataCenter::ShowHarmonicPage3, harmonic, {}, {}},
      {"ShowHarmonicPage4", &CDataCenter::ShowHarmonicPage4, harmonic, {}, {}},
      {"ShowHarmonicPage5", &CDataCenter::ShowHarmonicPage5, harmonic, {}, {}},
      {"ShowHarmonicPage6", &CDataCenter::ShowHarmonicPage6, harmonic, {}, {}},
      {"ShowHarmonicPage7", &CDataCenter::ShowHarmonicPage7, harmonic, {}, {}},
      {"ShowFlickerPage1", &CDataCenter::ShowFlickerPage1, flicker, {}, {}},
      {"ShowFlickerPage2", &CDataCenter::ShowFlickerPage2, flicker, {}, {}},
      {"ShowUnbalancePage1",
       &CDataCenter::ShowUnbalancePage1,
       [](const CDataCenter& c) -> CBaseDialog* { return c.GetUnbalancePage(); },
       {},
       {}},
      {"ShowUnbalancePage2",
       &CDataCenter::ShowUnbalancePage2,
       [](const CDataCenter& c) -> CBaseDialog* { return c.GetUnbalancePage(); },
       {},
       {}},
      {"ShowTransientAlarmPage",
       &CDataCenter::ShowTransientAlarmPage,
       [](const CDataCenter& c) -> CBaseDialog* { return c.GetAlarmListPage(); },
       {},
       {}},
      {"ShowParamSecPage",
       &CDataCenter::ShowParamSecPage,
       [](const CDataCenter& c) -> CBaseDialog* { return c.GetParamSecPage(); },
       {},
       {}},
      {"ShowParamFirPage",
       &CDataCenter::ShowParamFirPage,
       [](const CDataCenter& c) -> CBaseDialog* { return c.GetParamFirPage(); },
       {},
       {}},
      {"ShowRecordWaveSetPage",
       &CDataCenter::ShowRecordWaveSetPage,
       [](const CDataCenter& c) -> CBaseDialog* { return c.GetRecordWaveSetPage(); },
       {},
       {}},
      {"ShowRelaySettingPage",
       &CDataCenter::ShowRelaySettingPage,
       [](const CDataCenter& c) -> CBaseDialog* { return c.GetRelaySettingPage(); },
       {},
       {}},
      {"ShowWireConnTypePage",
       &CDataCenter::ShowWireConnTypePage,
       [](const CDataCenter& c) -> CBaseDialog* { return c.GetWireConnTypePage(); },
       {},
       {}},
      {"ShowStatisticsPage",
       &CDataCenter::ShowStatisticsPage,
       [](const CDataCenter& c) -> CBaseDialog* { return c.GetStatisticsPage(); },
       {},
       {}},
      {"ShowFileManagerPage",
       &CDataCenter::ShowFileManagerPage,
       [](const CDataCenter& c) -> CBaseDialog* { return c.GetFileManagerPage(); },
       {},
       {}},
      {"ShowEventListPage",
       &CDataCenter::ShowEventListPage,
       [](const CDataCenter& c) -> CBaseDialog* { return c.GetEventListPage(); },
       {},
       {}},
      {"ShowPowerPage",
       &CDataCenter::ShowPowerPage,
       [](const CDataCenter& c) -> CBaseDialog* { return c.GetPowerPage(); },
       {},
       {}},
  };
  for (const PageRow& row : rows) {
    SCOPED_TRACE(row.operation);
    // From another page that hides without side effects.
    if (row.show == &CDataCenter::ShowPowerPage) center.ShowRealValuePage();
    else center.ShowPowerPage();
    TakeDebug();
    (center.*row.show)();
    CBaseDialog* page = row.page(center);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(TakeDebug(kPageLine), row.whenNew);
    EXPECT_EQ(ShownPages(), std::vector<CBaseDialog*>{page});
    EXPECT_EQ(center.GetCurrentPage(), page);
    EXPECT_EQ(center.GetCurrentPageKey(), static_cast<CkeyEvent*>(page));
    (center.*row.show)();
    EXPECT_EQ(TakeDebug(kPageLine), row.whenAgain);
    EXPECT_EQ(ShownPages(), std::vector<CBaseDialog*>{page});
    EXPECT_EQ(row.page(center), page);  // the same object
  }
  // Every page now exists; the version texts were filled once.
  EXPECT_EQ(Pages().size(), 15u);
  center.ShowPowerPage();
  center.ShowParamFirPage();
  EXPECT_EQ(TakeDebug(kPageLine), Lines{});
}

TEST_F(DataCenterTest, HidingAPageRunsItsClosingOperation) {
  struct Row {
    void (CDataCenter::*show)();
    Lines onHide;
  };
  const Row rows[] = {
      {&CDataCenter::ShowTransientAlarmPage, {}}, {&CDataCenter::ShowFileManagerPage, {}},
      {&CDataCenter::ShowStatisticsPage, {}},     {&CDataCenter::ShowWireConnTypePage, {}},
      {&CDataCenter::ShowEventListPage, {}},
  };
  for (const Row& row : rows) {
    (center.*row.show)();
    TakeDebug();
    center.ShowPowerPage();
    EXPECT_EQ(TakeDebug(kPageLine), row.onHide);
  }
}

TEST_F(DataCenterTest, UnbalanceViewsSwitchThroughHidingThePage) {
  center.ShowUnbalancePage1();
  CUnbalenceDlg* page = center.GetUnbalancePage();
  EXPECT_EQ(page->GetViewMode(), 1);
  center.ShowUnbalancePage2();
  EXPECT_EQ(page->GetViewMode(), 0);
  EXPECT_EQ(ShownPages(), std::vector<CBaseDialog*>{page});
  center.ShowUnbalancePage2();
  EXPECT_EQ(page->GetViewMode(), 0);
  center.ShowUnbalancePage1();
  EXPECT_EQ(page->GetViewMode(), 1);
  EXPECT_TRUE(page->IsShown());
}

TEST_F(DataCenterTest, SetKeyPageReportsThePageOnShow) {
  CBaseDialog* power = center.GetPowerPage();
  EXPECT_FALSE(center.SetKeyPage(power, power));
  EXPECT_TRUE(center.SetKeyPage(power, power));
  EXPECT_EQ(center.GetCurrentPage(), power);
}

TEST_F(DataCenterTest, NoticesFromAnotherThreadReachTheLivePagesInOrder) {
  center.ShowRealValuePage();  // shown or hidden alike
  TakeDebug();
  std::thread([this] {
    center.NotifyWaveUpdate();
    center.NotifyDataUpdate();
  }).join();
  Pump();
  EXPECT_EQ(TakeDebug(kPageLine), Lines{});
}

TEST_F(DataCenterTest, EventSinkWithoutChannelAcceptsEveryState) {
  EXPECT_EQ(center.OnRecordState(5, 1), 1);
  EXPECT_EQ(center.OnRecordState(5, 0), 1);
  EXPECT_EQ(center.OnComtradeWriteBegin(2), 1);
  EXPECT_EQ(center.OnComtradeWriteEnd(2), 1);
}

TEST_F(DataCenterTest, RefreshesReachTheReviewPagesThatExist) {
  center.RefreshStatisticsList();  // not created yet: nothing
  center.RefreshAlarmList();
  center.RefreshEventList();  // the event list fills its selectors again from the absent SOE folder
  EXPECT_EQ(TakeDebug("CTranslentDlg can not list files").size(), 1u);
  center.ShowStatisticsPage();  // its lists fill from the absent statistics folder
  EXPECT_EQ(TakeDebug("Directory Empty or doesn't exist").size(), 1u);
  center.RefreshStatisticsList();
  EXPECT_EQ(TakeDebug("Directory Empty or doesn't exist").size(), 1u);
}

TEST_F(DataCenterTest, ReleaseStopsInOrderAndFreesEveryPage) {
  center.ShowParamSecPage();
  TakeDebug();
  center.Release();
  EXPECT_EQ(TakeDebug("[DataCenter]"),
            (Lines{"[DataCenter] DataManager Release Ok!\r\n", "[DataCenter] Communication Release Ok!\r\n"}));
  EXPECT_EQ(center.GetDataManager(), nullptr);
  EXPECT_TRUE(Pages().empty());
  EXPECT_EQ(center.GetCurrentPage(), nullptr);
}

}  // namespace
