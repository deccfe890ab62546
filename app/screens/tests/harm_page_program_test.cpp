// The harmonic page inside the main window with the whole acquisition running on the simulated
// converter at fast pace: 5 % fifth and 3 % seventh voltage harmonics and a 10 % fifth current
// harmonic must show within the class I limits of IEC 61000-4-7 (5 % of the reading).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "gui/text_record.h"
#include "screens/live/harm_analy.h"
#include "program_fixture.h"

namespace {

using namespace gui;

constexpr const char* kScenario =
    "[signal]\nfrequency = 50.0\n"
    "[scale]\npt = 20\npt_ratio = 100\nct = 2\nct_ratio = 120\n"
    "[V1]\nrms = 5774\nphase = 0\nharmonic = 5 5.0 0\nharmonic = 7 3.0 0\n"
    "[V2]\nrms = 5774\nphase = -120\nharmonic = 5 5.0 0\nharmonic = 7 3.0 0\n"
    "[V3]\nrms = 5774\nphase = 120\nharmonic = 5 5.0 0\nharmonic = 7 3.0 0\n"
    "[VN]\nrms = 0\n"
    "[I1]\nrms = 300\nphase = -25\nharmonic = 5 10.0 0\n"
    "[I2]\nrms = 300\nphase = -145\nharmonic = 5 10.0 0\n"
    "[I3]\nrms = 300\nphase = 95\nharmonic = 5 10.0 0\n"
    "[IN]\nrms = 0\n";

// The number after `key` in a text ("HPer:" in "[5] HPer:5.01% ...").
double NumberAfter(const std::string& text, const std::string& key) {
  size_t at = text.find(key);
  return at == std::string::npos ? -1.0 : std::atof(text.c_str() + at + key.size());
}

class HarmPageProgramTest : public screentest::ProgramTest {
 protected:
  CHarmAnaly& Page() { return *Center().GetHarmonicPage(); }
  // Lets a few records reach the page, then the refresh limit pass and one more record come,
  // so the page shows the latest record.
  void ShowLatest() {
    ASSERT_TRUE(WaitForNotices(Page(), WM_DATA_UPDATE, 3));
    AdvanceClock(kHarmMinRefreshMs);
    ASSERT_TRUE(WaitForNotices(Page(), WM_DATA_UPDATE, 1));
  }
  // The L1 chart's readout.
  std::string Readout() {
    for (const DrawnText& t : DrawnTexts(Page().GetChart(0).GetDrawingBitmap()))
      if (t.text.rfind("[", 0) == 0 || t.text.rfind("THD:", 0) == 0) return t.text;
    return {};
  }
  double Cell(int listId, int row, int column) {
    auto* list = dynamic_cast<CSkinListCtrl*>(Page().GetDlgItem(listId));
    return std::atof(list->GetCellText(row, column).c_str());
  }
};

TEST_F(HarmPageProgramTest, ShowsTheHarmonicsOfTheSignalWithinClassOneLimits) {
  WriteScenario(kScenario);
  StartProgram();
  // Item 22, the cursor moved to order 5 with the keys.
  OpenItem(22);
  ASSERT_EQ(Frame().GetKeyTargetWnd(), static_cast<CWnd*>(&Page()));
  for (int i = 0; i < 5; ++i) Press(KEY_RIGHT);
  ShowLatest();
  const std::string voltage = Readout();
  ASSERT_EQ(voltage.rfind("[5] HPer:", 0), 0u) << voltage;
  EXPECT_NEAR(NumberAfter(voltage, "HPer:"), 5.00, 0.25) << voltage;
  EXPECT_NE(voltage.find("Freq:250.000Hz"), std::string::npos) << voltage;

  // Item 23, the content table chosen by the keys: right to the content button, then OK.
  OpenItem(23);
  for (int i = 0; i < 4; ++i) Press(KEY_RIGHT);
  Press(KEY_OK);
  ASSERT_EQ(Page().GetTableKind(), 1);
  ShowLatest();
  EXPECT_NEAR(Cell(IDC_HARM_VOLT_RATIOS, 4, 1), 5.00, 0.25);
  EXPECT_NEAR(Cell(IDC_HARM_VOLT_RATIOS, 6, 1), 3.00, 0.15);

  // Item 25: the current spectrum, its cursor still on order 5.
  OpenItem(25);
  ShowLatest();
  const std::string current = Readout();
  ASSERT_NE(current.find("A Ang:"), std::string::npos) << current;
  EXPECT_NEAR(NumberAfter(current, "HPer:"), 10.00, 0.5) << current;
}

}  // namespace
