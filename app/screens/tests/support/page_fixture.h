// The page fixture of the screen tests: one page as the data center makes and feeds it, on a
// headless desktop with the test clock, reading a data block that the test owns.
//
// How to use it:
//   class MyPageTest : public screentest::PageTest {};
//   TEST_F(MyPageTest, Something) {
//     SetSys([](SYSPARAM& p) { p.StandVol = 57.7; });        // configuration (restored after)
//     SetFloat(mr::kVoltRms + 0, 230.0f);                       // the record, by named position
//     SetWave({{230, 0}, {230, -120}, {230, 120}, {5, -30}, {5, -150}, {5, 90}}, 1599999);
//     auto& page = OpenPage<CRealFirstDlg>([&](CRealFirstDlg& p) { p.Init(&ValueData(), WaveSource()); });
//     Show(page);                                               // as the page switch shows it
//     PostData(page);                                           // 0x8002 as the data center posts it
//     EXPECT_TRUE(FindText(page, "Freq:50.000 Hz"));     // drawn texts, client coordinates
//     ExpectMatchesGolden(Snapshot(page), "real_values");       // app/screens/tests/golden
//   }
// Keys reach the page as the main window hands them over (ReleaseKey); hub values go through
// CMessageHub as usual. Every page is destroyed before the desktop stops.
#pragma once
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/base_dialog.h"
#include "foundation/param_records.h"
#include "golden_image.h"
#include "gui/text_record.h"
#include "gui_fixture.h"
#include "foundation/lock.h"
#include "records/measure_record.h"
#include "screens/live/screen_data.h"
#include "sys_param_override.h"
#include "temp_device_dir.h"

namespace screentest {

// The place of every page (the data center's page area).
inline constexpr gui::Rect kPageArea{0, 0, 525, 480};

// One channel of the waveform buffer: a sine in primary volts or amperes (r.m.s., degrees).
struct WaveChannel {
  double rms = 0;
  double phaseDeg = 0;
};

// A pixel probe: the colour expected at a page point, or (equal false) the colour it must not have.
struct PixelProbe {
  int x, y;
  gui::Color color;
  bool equal = true;
};

class PageTest : public gui::test::GuiTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // ---- Configuration (the shipped one, in the program directory) ----
  // Changes the SysInfor record as a saved setting does (display units follow); the original
  // comes back after the test.
  void SetSys(const std::function<void(SYSPARAM&)>& change) { m_Sys.Change(change); }
  SYSPARAM Sys() const { return SysParamOverride::Current(); }
  // Sets the wiring mode without a DSP (1 single phase, 2 two phases, 3 line voltages,
  // 4 phase voltages); three-phase four-wire comes back after the test.
  void SetWiring(int32_t category, int32_t subType);

  // ---- The data block ----
  MeasureRecord& Record() { return *m_Record; }
  void SetFloat(uint32_t word, float value) { m_Record->SetFloat(word, value); }
  // Fills voltage L1-L3, current L1-L3, voltage 4 and current 4 (missing channels are 0) with
  // 1024 samples of `frequency` Hz at 25,600 samples per second, converted to counts with the
  // configured PT, CT and ratios (counts = primary / (factor x 20 / 65536 x ratio)), and sets
  // the period counter.
  void SetWave(const std::vector<WaveChannel>& channels, uint32_t periodCounter, double frequency = 50.0);
  void SetPeriodCounter(uint32_t counter);
  WaveBlock& Wave() { return *m_Wave; }
  // What the data center hands to the pages, over the test's record and buffer.
  SharedRecord RecordSource() { return {m_Record.get(), &m_RecordLock}; }
  SharedWave WaveSource() { return {reinterpret_cast<const uint8_t*>(m_Wave.get()), &m_WaveLock}; }
  const ValueScreenData& ValueData();
  const HarmonicScreenData& HarmonicData();
  const WaveScreenData& WaveData();
  gui::WindowHandle MainWnd() const { return m_MainWnd.GetHandle(); }
  // The test's device folder: no serial port is mapped to a device (serial.ini).
  const std::string& DevicePath() const { return m_Device.Path(); }

  // ---- The page ----
  // Creates the page hidden from its template as the data center does (child of the main
  // window, moved to kPageArea and painted), runs `init` and pumps.
  template <class Page>
  Page& OpenPage(const std::function<void(Page&)>& init) {
    auto page = std::make_unique<Page>(nullptr);
    Page& ref = *page;
    m_Pages.push_back(std::move(page));
    CreatePage(ref);
    if (init) init(ref);
    Pump();
    return ref;
  }
  void Show(CBaseDialog& page);
  void Hide(CBaseDialog& page);
  // Posts 0x8001 / 0x8002 `count` times as the data center does, then pumps.
  void PostWave(CBaseDialog& page, int count = 1);
  void PostData(CBaseDialog& page, int count = 1);
  // A front-panel key released while the page has the keys, as the main window hands it over:
  // arrows and OK to the key operations, back to OnKeyCancel while editing, else to
  // OnKillKeyFocus.
  void ReleaseKey(CBaseDialog& page, uint32_t key);
  // ReleaseKey for each letter: L, R, U, D, O (OK), B (back); either case.
  void ReleaseKeys(CBaseDialog& page, std::string_view keys);
  void ReleaseKeys(CBaseDialog& page, const std::vector<uint32_t>& keys) {
    for (uint32_t key : keys) ReleaseKey(page, key);
  }
  // Destroys a page before the test ends (as WM_DESTROY comes when the program closes).
  void Close(CBaseDialog& page);
  // Runs the user-interface loop until `done` holds, handling what other threads post meanwhile;
  // false when `timeoutMs` of real time passed first.
  bool RunUntil(const std::function<bool()>& done, int timeoutMs = 10000);

  // ---- Reading the page ----
  // The texts drawn on the page's part of the screen, in page coordinates.
  std::vector<gui::DrawnText> Texts(const gui::CWnd& page) const { return gui::DrawnTexts(page); }
  std::optional<gui::DrawnText> FindText(const gui::CWnd& page, const std::string& text) const;
  std::string ControlText(const gui::CWnd& page, int id) const;
  gui::Rect ControlRect(const gui::CWnd& page, int id) const;
  // A screen pixel at page coordinates.
  gui::Color Pixel(const gui::CWnd& page, int x, int y) const;
  // Checks each probe on the screen as it stands after everything queued was handled.
  void ExpectPixels(const gui::CWnd& page, const std::vector<PixelProbe>& probes);
  // The page's part of the screen, for ExpectMatchesGolden.
  gui::CBitmap Snapshot(const gui::CWnd& page) const;
  // The whole screen after everything queued was handled.
  const gui::CBitmap& Screen();

 private:
  void CreatePage(CBaseDialog& page);

  TempDeviceDir m_Device;
  gui::CWnd m_MainWnd;
  SysParamOverride m_Sys;
  bool m_WiringChanged = false;
  std::unique_ptr<MeasureRecord> m_Record = std::make_unique<MeasureRecord>();
  std::unique_ptr<WaveBlock> m_Wave = std::make_unique<WaveBlock>();
  CLock m_RecordLock, m_WaveLock, m_DisplayLock;
  ValueScreenData m_ValueData;
  HarmonicScreenData m_HarmonicData;
  WaveScreenData m_WaveData;
  std::vector<std::unique_ptr<CBaseDialog>> m_Pages;
};

}  // namespace screentest
