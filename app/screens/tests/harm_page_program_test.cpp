// The harmonic page inside the main window with the whole acquisition running on the simulated
// converter at fast pace: 5 % fifth and 3 % seventh voltage harmonics and a 10 % fifth current
// harmonic must show within the class I limits of IEC 61000-4-7 (5 % of the reading).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "gui/text_record.h"
#include "gui_fixture.h"
#include "harm_analy.h"
#include "main_frame_dlg.h"
#include "temp_device_dir.h"

namespace {

namespace fs = std::filesystem;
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

class Environment : public ::testing::Environment {
 public:
  void SetUp() override {
    char pattern[] = "/tmp/kx-harm-run-XXXXXX";
    const char* dir = mkdtemp(pattern);
    ASSERT_NE(dir, nullptr);
    programDir = std::string(dir) + "/";
    for (const char* name : {"TKPQCfg.ini", "settingroup.ini", "device.icd", "loop.out"})
      fs::copy_file(fs::path(KX_CONFIG_DIR) / name, programDir + name);
    fs::create_directory_symlink(fs::path(KX_BUILT_PROGRAM_DIR) / "res", programDir + "res");
    fs::copy_file(fs::path(KX_BUILT_PROGRAM_DIR) / "digifaw.ttf", programDir + "digifaw.ttf");
    // No protocol channel (protocol.ini is UTF-16).
    std::string ini = "\xFF\xFE";
    for (char c : std::string("[protocol]\r\nIEC61850=0\r\n")) ini += {c, '\0'};
    std::ofstream(programDir + "protocol.ini", std::ios::binary) << ini;
    setenv("KX_PROGRAM_DIR", programDir.c_str(), 1);
    setenv("KX_SAMPLE_PACE", "fast", 1);
    device = std::make_unique<TempDeviceDir>();
    fs::create_directories(device->Path() + "Storage Card");
    std::ofstream(device->Path() + "scenario.ini") << kScenario;
  }
  void TearDown() override {
    device.reset();
    std::error_code ec;
    fs::remove_all(programDir, ec);
  }
  std::string programDir;
  std::unique_ptr<TempDeviceDir> device;
};

::testing::Environment* const g_Env = ::testing::AddGlobalTestEnvironment(new Environment);

// The number after `key` in a text ("HPer:" in "[5] HPer:5.01% ...").
double NumberAfter(const std::string& text, const std::string& key) {
  size_t at = text.find(key);
  return at == std::string::npos ? -1.0 : std::atof(text.c_str() + at + key.size());
}

class HarmPageProgramTest : public test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    SetTextRecording(true);
    Desk().SetMainWindow(&frame);
    ASSERT_TRUE(frame.Create(true));
    Pump();
  }
  void TearDown() override {
    frame.GetDataCenter().Release();
    frame.DestroyWindow();
    SetTextRecording(false);
    GuiTest::TearDown();
  }
  void Press(uint32_t key) { Key(key); }
  CHarmAnaly& Page() { return *frame.GetDataCenter().GetHarmonicPage(); }
  // Runs the loop until the L1 chart's readout starts with `prefix` and holds `part`; the readout.
  std::string WaitForReadout(const std::string& prefix, const std::string& part) {
    std::string found;
    Desk().RunUntil([&] {
      for (const DrawnText& t : DrawnTexts(Page().GetChart(0).GetDrawingBitmap()))
        if (t.text.rfind(prefix, 0) == 0 && t.text.find(part) != std::string::npos) found = t.text;
      return !found.empty();
    });
    return found;
  }
  // Runs the loop until cell (row, column) of the list shows a value; the value.
  double WaitForCell(int listId, int row, int column) {
    auto* list = dynamic_cast<CSkinListCtrl*>(Page().GetDlgItem(listId));
    std::string text;
    Desk().RunUntil([&] {
      text = list->GetCellText(row, column);
      return !text.empty();
    });
    return std::atof(text.c_str());
  }
  CMainFrameDlg frame;
};

TEST_F(HarmPageProgramTest, ShowsTheHarmonicsOfTheSignalWithinClassOneLimits) {
  // Item 22 through its shortcut key, the cursor moved to order 5.
  Press(KEY_SHORTCUT_0);
  ASSERT_EQ(frame.GetKeyTargetWnd(), static_cast<CWnd*>(&Page()));
  for (int i = 0; i < 5; ++i) Press(KEY_RIGHT);
  const std::string voltage = WaitForReadout("[5] HPer:", "V Ang:");
  EXPECT_NEAR(NumberAfter(voltage, "HPer:"), 5.00, 0.25) << voltage;
  EXPECT_NE(voltage.find("Freq:250.000Hz"), std::string::npos) << voltage;

  // Item 23, the content table chosen by the keys: right to the content button, then OK.
  ASSERT_TRUE(frame.OnItemClicked(23));
  for (int i = 0; i < 4; ++i) Press(KEY_RIGHT);
  Press(KEY_OK);
  ASSERT_EQ(Page().GetTableKind(), 1);
  EXPECT_NEAR(WaitForCell(IDC_HARM_VOLT_RATIOS, 4, 1), 5.00, 0.25);
  EXPECT_NEAR(WaitForCell(IDC_HARM_VOLT_RATIOS, 6, 1), 3.00, 0.15);

  // Item 25: the current spectrum, its cursor still on order 5.
  ASSERT_TRUE(frame.OnItemClicked(25));
  const std::string current = WaitForReadout("[5] HPer:", "A Ang:");
  EXPECT_NEAR(NumberAfter(current, "HPer:"), 10.00, 0.5) << current;
}

}  // namespace
