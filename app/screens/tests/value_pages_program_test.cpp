// The fluctuation and flicker, unbalance and power pages in the running program (in-process, the
// simulated converter at fast pace): opened from the navigation tree by keys and taps, and
// showing the values of the signal fed in.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "fluct_flick.h"
#include "led_static.h"
#include "power_and_energe_dlg.h"
#include "program_fixture.h"
#include "unbalence_dlg.h"

namespace {

using namespace gui;

// A balanced 230 V / 5 A feeder at the shipped scale; `voltages` replaces the three voltage
// sections.
std::string Scenario(const std::string& voltages, int currentLagDeg) {
  std::string text =
      "[signal]\nfrequency = 50.0\n[scale]\npt = 20\npt_ratio = 100\nct = 2\nct_ratio = 120\n" + voltages;
  const int phases[3] = {0, -120, 120};
  for (int p = 0; p < 3; ++p)
    text += "[I" + std::to_string(p + 1) + "]\nrms = 5\nphase = " + std::to_string(phases[p] - currentLagDeg) + "\n";
  return text + "[VN]\nrms = 0\n[IN]\nrms = 0\n";
}

const std::string kBalancedVoltages =
    "[V1]\nrms = 230\nphase = 0\n[V2]\nrms = 230\nphase = -120\n[V3]\nrms = 230\nphase = 120\n";
// 230 V positive sequence with a 2 % negative sequence in phase with it on L1.
const std::string kNegativeSequenceVoltages =
    "[V1]\nrms = 234.6\nphase = 0\n[V2]\nrms = 227.735\nphase = -121.002\n[V3]\nrms = 227.735\nphase = 121.002\n";

class ValuePagesProgramTest : public screentest::ProgramTest {
 protected:
  static std::string Text(const CWnd& page, int id) {
    return static_cast<const CLedStaticCtrl*>(page.GetDlgItem(id))->GetText();
  }
  static double Value(const CWnd& page, int id) { return std::atof(Text(page, id).c_str()); }
  // A tap on the centre of a navigation item as the tree last drew it.
  void TapItem(int id) {
    CPictureTreeCtrl& tree = Frame().GetNaviTree();
    CPictureTreeItem* item = tree.FindItem(tree.GetRootItem(), id);
    ASSERT_NE(item, nullptr) << id;
    const Rect r = item->rect;
    TapAt(tree.ClientToScreen({(r.left + r.right) / 2, (r.top + r.bottom) / 2}));
  }
};

TEST_F(ValuePagesProgramTest, TreeKeysAndTapsOpenThePagesAndTheirViews) {
  StartProgram();
  CFluctFlick& flicker = *Center().GetFlickerPage();
  CUnbalenceDlg& unbalance = *Center().GetUnbalancePage();
  CPowerAndEnergeDlg& power = *Center().GetPowerPage();
  struct Step {
    int item;
    CBaseDialog* page;
    int view;  // -1: no views
  };
  const Step steps[] = {{41, &flicker, 1}, {42, &flicker, 0}, {50, &power, -1}, {61, &unbalance, 1}, {62, &unbalance, 0}};
  auto check = [&](const Step& s) {
    EXPECT_EQ(Center().GetCurrentPage(), s.page);
    EXPECT_TRUE(s.page->IsWindowVisible());
    if (s.page == &flicker) EXPECT_EQ(flicker.GetView(), s.view);
    if (s.page == &unbalance) EXPECT_EQ(unbalance.GetViewMode(), s.view);
    // These items leave the keys on the tree.
    EXPECT_EQ(Frame().GetKeyTargetWnd(), static_cast<CWnd*>(&Frame().GetNaviTree()));
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.item);
    OpenItem(s.item);
    check(s);
    ASSERT_TRUE(WaitForNotices(*s.page, WM_DATA_UPDATE, 2));
  }
  for (const Step& s : steps) {
    SCOPED_TRACE(s.item);
    TapItem(s.item);
    check(s);
  }
  // 61 and 62 again on the open page do nothing new: the page is not hidden and shown again.
  Debug().Take();
  TapItem(62);
  TapItem(62);
  check(steps[4]);
  // A tap on the page changes neither the page nor its view.
  TapAt({200, 200});
  check(steps[4]);
  Press(KEY_BACK);
  EXPECT_EQ(Frame().GetKeyTargetWnd(), static_cast<CWnd*>(&Frame().GetNaviTree()));
  EXPECT_EQ(Center().GetCurrentPage(), &unbalance);
}

TEST_F(ValuePagesProgramTest, PowerPageShowsTheTotalOfThreePhases) {
  WriteScenario(Scenario(kBalancedVoltages, 30));
  StartProgram();
  OpenItem(50);
  CPowerAndEnergeDlg& page = *Center().GetPowerPage();
  ASSERT_TRUE(WaitForNotices(page, WM_DATA_UPDATE, 5));
  // 3 x 230 V x 5 A x cos 30 degrees.
  const double expected = 3 * 230.0 * 5.0 * std::cos(30.0 * M_PI / 180.0) / 1000.0;
  EXPECT_NEAR(Value(page, 1405), expected, expected * 0.001) << Text(page, 1405);
  EXPECT_EQ(Text(page, 1405), " 2.988");
  EXPECT_EQ(page.GetUnit(0, 0), "KW");
  EXPECT_NEAR(Value(page, 1406), 995.93, 1.0) << Text(page, 1406);
  EXPECT_EQ(page.GetUnit(0, 1), "W");
  EXPECT_NEAR(Value(page, 1417), 0.866, 0.002) << Text(page, 1417);
}

TEST_F(ValuePagesProgramTest, UnbalancePageShowsTheNegativeSequence) {
  WriteScenario(Scenario(kNegativeSequenceVoltages, 0));
  StartProgram();
  OpenItem(61);
  CUnbalenceDlg& page = *Center().GetUnbalancePage();
  ASSERT_TRUE(WaitForNotices(page, WM_DATA_UPDATE, 5));
  EXPECT_NEAR(Value(page, 1401), 2.00, 0.15) << Text(page, 1401);
  EXPECT_NEAR(Value(page, 1473), 230.0, 2.0) << Text(page, 1473);
  EXPECT_NEAR(Value(page, 1475), 4.6, 0.4) << Text(page, 1475);
  EXPECT_NEAR(Value(page, 1474), 0.0, 0.4) << Text(page, 1474);
  EXPECT_NEAR(Value(page, 1479), 5.0, 0.1) << Text(page, 1479);
  // The chart view: one step per record.
  OpenItem(62);
  const int before = page.GetHistory(0).GetCount();
  ASSERT_TRUE(WaitForNotices(page, WM_DATA_UPDATE, 3));
  EXPECT_EQ(page.GetHistory(0).GetCount(), std::min(before + 3, 201));
  EXPECT_NEAR(page.GetHistory(0).GetData()[page.GetHistory(0).GetCount() - 1], 2.0f, 0.15f);
}

}  // namespace
