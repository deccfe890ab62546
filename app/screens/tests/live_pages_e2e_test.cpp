// The live waveform and basic values pages in the running program (in-process, fast pace) on a
// simulated network of 230 V and 5 A per phase, currents 30° behind, 50 Hz: their values against
// the signal fed in, and a switch to single-phase wiring.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "gui/text_record.h"
#include "ui/led_static.h"
#include "live_network_scenario.h"
#include "screens/live/monitor_dlg.h"
#include "program_fixture.h"
#include "screens/live/real_first_dlg.h"
#include "foundation/wire_conn_mgr.h"

namespace {

// Degrees from `from` to `to`, in (-180, 180].
double AngleFrom(double from, double to) {
  double d = std::fmod(to - from, 360.0);
  if (d <= -180.0) d += 360.0;
  if (d > 180.0) d -= 360.0;
  return d;
}

class LivePagesE2eTest : public screentest::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    WriteScenario(livenet::Scenario());
    SetSys(livenet::SetNominals);
    StartProgram();
  }
  void TearDown() override {
    CWireConnMgr::GetInstance()->SetMode(4, 1);
    ProgramTest::TearDown();
  }
  double Led(CRealFirstDlg& page, int id) {
    auto* led = dynamic_cast<CLedStaticCtrl*>(page.GetDlgItem(id));
    return led ? std::atof(led->GetText().c_str()) : -1e9;
  }
  std::string LedText(CRealFirstDlg& page, int id) {
    auto* led = dynamic_cast<CLedStaticCtrl*>(page.GetDlgItem(id));
    return led ? led->GetText() : "";
  }
  // The value texts of a plot ending in `unit` (its r.m.s. values), top to bottom.
  std::vector<double> PlotValues(CMonitorDlg& page, int plot, const std::string& unit) {
    std::vector<double> values;
    for (const gui::DrawnText& t : gui::DrawnTexts(page.GetPlot(plot)))
      if (t.origin.x > page.GetPlot(plot).GetPlotLeft() && t.text.size() > unit.size() &&
          t.text.compare(t.text.size() - unit.size(), unit.size(), unit) == 0 && t.text.find('%') == std::string::npos)
        values.push_back(std::atof(t.text.c_str()));
    return values;
  }
  bool PlotHasText(CMonitorDlg& page, int plot, const std::string& text) {
    std::vector<gui::DrawnText> texts = gui::DrawnTexts(page.GetPlot(plot));
    return gui::FindDrawnText(texts, text) != nullptr;
  }
};

TEST_F(LivePagesE2eTest, BasicValuesFollowTheSignal) {
  OpenItem(10);
  CRealFirstDlg& page = *Center().GetRealValuePage();
  ASSERT_EQ(Center().GetCurrentPage(), static_cast<CBaseDialog*>(&page));
  ASSERT_TRUE(WaitForNotices(page, WM_DATA_UPDATE, 3));
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(Led(page, IDC_REAL_RMS_FIRST + k), 230.0, 0.23) << "U" << k + 1;
    EXPECT_NEAR(Led(page, IDC_REAL_RMS_FIRST + 3 + k), 5.0, 0.005) << "I" << k + 1;
  }
  const double u1 = Led(page, IDC_REAL_ANGLE_FIRST);
  EXPECT_NEAR(AngleFrom(u1, Led(page, IDC_REAL_ANGLE_FIRST + 1)), -120.0, 0.5);
  EXPECT_NEAR(AngleFrom(u1, Led(page, IDC_REAL_ANGLE_FIRST + 2)), 120.0, 0.5);
  for (int k = 0; k < 3; ++k)
    EXPECT_NEAR(AngleFrom(Led(page, IDC_REAL_ANGLE_FIRST + k), Led(page, IDC_REAL_ANGLE_FIRST + 3 + k)), -30.0, 0.5)
        << k;
  EXPECT_EQ(page.GetDlgItem(IDC_REAL_FREQUENCY)->GetWindowText(), "Freq:50.000 Hz");

  CWireConnMgr::GetInstance()->SetMode(1, 1);
  ASSERT_TRUE(WaitForNotices(page, WM_DATA_UPDATE, 1));
  EXPECT_EQ(LedText(page, IDC_REAL_RMS_FIRST + 1), "------");
  EXPECT_EQ(LedText(page, IDC_REAL_ANGLE_FIRST + 5), "------");
  EXPECT_NEAR(Led(page, IDC_REAL_RMS_FIRST), 230.0, 0.23);
}

TEST_F(LivePagesE2eTest, WaveformViewsFollowTheSignal) {
  CMonitorDlg& page = *Center().GetMonitorPage();
  const struct {
    int item;
    CMonitorDlg::View view;
    const char* unit;
    double value, tolerance;
  } views[] = {
      {3, CMonitorDlg::kVoltageView, "V", 230.0, 0.23},
      {4, CMonitorDlg::kCurrentView, "A", 5.0, 0.005},
      {2, CMonitorDlg::kAllView, "V", 230.0, 0.23},
  };
  // The waves can come before the first measurement record, whose r.m.s. values they show.
  ASSERT_NE(Center().GetRealValuePage(), nullptr);
  ASSERT_TRUE(WaitForNotices(*Center().GetRealValuePage(), WM_DATA_UPDATE, 1));
  for (const auto& v : views) {
    SCOPED_TRACE(v.item);
    OpenItem(v.item);
    ASSERT_EQ(page.GetView(), v.view);
    EXPECT_EQ(Center().GetCurrentPage(), static_cast<CBaseDialog*>(&page));
    ASSERT_TRUE(WaitForNotices(page, WM_WAVE_UPDATE, CMonitorDlg::kWavesPerRefresh));
    EXPECT_TRUE(PlotHasText(page, 0, "Freq:50.000Hz"));
    const std::vector<double> values = PlotValues(page, 0, v.unit);
    ASSERT_FALSE(values.empty());
    for (double value : values) EXPECT_NEAR(value, v.value, v.tolerance);
  }
  // All view: three voltage curves; after the switch to single phase one at the next refresh.
  EXPECT_EQ(PlotValues(page, 0, "V").size(), 3u);
  CWireConnMgr::GetInstance()->SetMode(1, 1);
  ASSERT_TRUE(WaitForNotices(page, WM_WAVE_UPDATE, CMonitorDlg::kWavesPerRefresh));
  EXPECT_EQ(PlotValues(page, 0, "V").size(), 1u);
  EXPECT_EQ(PlotValues(page, 1, "A").size(), 1u);
}

}  // namespace
