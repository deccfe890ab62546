// The fluctuation and flicker, unbalance and power pages in the running program (in-process,
// fast pace): their values against the signal fed in (a 2 % negative-sequence unbalance, 230 V and 5 A per phase with
// currents 30° behind, a flicker modulation of IEC 61000-4-15's Table 5).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ce/time.h"
#include "comm/fluctuation_record.h"
#include "screens/live/fluct_flick.h"
#include "ui/led_static.h"
#include "live_network_scenario.h"
#include "screens/live/power_and_energe_dlg.h"
#include "program_fixture.h"
#include "screens/screen_data_copy.h"
#include "screens/live/unbalence_dlg.h"

namespace {

// 230 V of positive sequence plus 4.6 V (2 %) of negative sequence at 0°: the phase voltages.
constexpr const char* kUnbalancedVoltages =
    "[V1]\nrms = 234.6\nphase = 0\n[V2]\nrms = 227.7348\nphase = -121.0023\n"
    "[V3]\nrms = 227.7348\nphase = 121.0023\n[VN]\nrms = 0\n";
// Rectangular modulation at 110 changes per minute, 0.722 % dV/V: Pst 1 on a 230 V, 50 Hz lamp.
constexpr const char* kFlicker = "[flicker]\nshape = square\ndepth = 0.722\nrate = 0.916667\nchannels = V1 V2 V3\n";

// The page controls read here.
constexpr int kPstL1 = 1392, kPltL1 = 1395, kFluctL1 = 1398;
constexpr int kVoltPositive = 1473, kVoltNegative = 1475, kVoltZero = 1474, kVoltUnbalance = 1401;
constexpr int kTotalActivePower = 1405;

std::string TwoDecimals(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%6.2f", value);
  return text;
}

class ValuePagesE2eTest : public screentest::ProgramTest {
 protected:
  void Start(const std::string& voltages, const std::string& extra = "") {
    WriteScenario(livenet::Scenario(voltages, extra));
    SetSys(livenet::SetNominals);
    StartProgram();
  }
  static std::string Text(gui::CWnd& page, int id) {
    gui::CWnd* control = page.GetDlgItem(id);
    if (auto* led = dynamic_cast<CLedStaticCtrl*>(control)) return led->GetText();
    return control ? control->GetWindowText() : "(no control)";
  }
  static double Value(gui::CWnd& page, int id) { return std::atof(Text(page, id).c_str()); }
  float RecordFloat(uint32_t word) {
    float value = 0.0f;
    CopyRecordFloats(Center().GetSharedRecord(), {&word, 1}, &value);
    return value;
  }
};

TEST_F(ValuePagesE2eTest, UnbalanceFollowsTheNegativeSequence) {
  Start(kUnbalancedVoltages);
  OpenItem(61);
  CUnbalenceDlg& page = *Center().GetUnbalancePage();
  ASSERT_TRUE(WaitForNotices(page, WM_DATA_UPDATE, 3));
  EXPECT_NEAR(Value(page, kVoltUnbalance), 2.00, 0.15) << Text(page, kVoltUnbalance);
  EXPECT_NEAR(Value(page, kVoltPositive), 230.0, 0.5) << Text(page, kVoltPositive);
  EXPECT_NEAR(Value(page, kVoltNegative), 4.6, 0.35) << Text(page, kVoltNegative);
  EXPECT_NEAR(Value(page, kVoltZero), 0.0, 0.2) << Text(page, kVoltZero);

  // The chart view: one more point per record.
  OpenItem(62);
  ASSERT_EQ(page.GetViewMode(), 0);
  for (int i = 0; i < 3; ++i) {
    const int before = page.GetHistory(0).GetCount();
    ASSERT_TRUE(WaitForNotices(page, WM_DATA_UPDATE, 1));
    EXPECT_EQ(page.GetHistory(0).GetCount(), std::min(before + 1, int(CUnbalenceDlg::kHistoryLength)));
  }
}

TEST_F(ValuePagesE2eTest, PowerPageShowsTheTotalActivePower) {
  Start(livenet::kBalancedVoltages);
  OpenItem(50);
  CPowerAndEnergeDlg& page = *Center().GetPowerPage();
  ASSERT_TRUE(WaitForNotices(page, WM_DATA_UPDATE, 3));
  // 3 x 230 V x 5 A x cos 30° = 2,987.8 W
  EXPECT_EQ(Text(page, kTotalActivePower), " 2.988");
  EXPECT_EQ(page.GetUnit(0, 0), "KW");
  EXPECT_NEAR(Value(page, kTotalActivePower) * 1000.0, 2987.8, 2.99);
}

TEST_F(ValuePagesE2eTest, FlickerOfTheFirstIntervalReachesBothViews) {
  // The simulated clock starts 90 s before a 10-minute boundary (not a 2-hour one).
  ASSERT_TRUE(ce::SetSystemTime({2026, 12, 4, 17, 11, 8, 30, 0}));
  const auto started = std::chrono::steady_clock::now();
  Start(livenet::kBalancedVoltages, kFlicker);
  OpenItem(41);
  CFluctFlick& page = *Center().GetFlickerPage();
  ASSERT_EQ(page.GetView(), 1);
  ASSERT_TRUE(WaitForNotice(
      page, WM_DATA_UPDATE, [&] { return Text(page, kPstL1) != "------"; }, 600000));
  const float pst = RecordFloat(mr::kPst);
  EXPECT_GT(pst, 0.0f);
  EXPECT_EQ(Text(page, kPstL1), TwoDecimals(AdjustNearInteger(pst))) << pst;
  EXPECT_EQ(Text(page, kPltL1), "------");

  OpenItem(42);
  ASSERT_TRUE(WaitForNotices(page, WM_DATA_UPDATE, 1));
  const float fluct = RecordFloat(mr::kVoltFluct);
  EXPECT_GT(fluct, 0.0f);
  EXPECT_EQ(Text(page, kFluctL1), TwoDecimals(fluct)) << fluct;
  RecordProperty(
      "wall_ms",
      int(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count()));
}

}  // namespace
