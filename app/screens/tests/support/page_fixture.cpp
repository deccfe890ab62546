#include "page_fixture.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/param_mgr.h"
#include "gui/desktop.h"
#include "screen_test_env.h"
#include "wire_conn_mgr.h"

namespace screentest {

namespace {

constexpr double kSampleRate = 25600.0;
constexpr int32_t kWyeCategory = 4, kWyeSubType = 1;

int16_t ToCount(double value) {
  return static_cast<int16_t>(std::lround(std::clamp(value, -32768.0, 32767.0)));
}

}  // namespace

void PageTest::SetUp() {
  ProgramDir();  // the environment laid out the program directory
  GuiTest::SetUp();
  gui::SetTextRecording(true);
  ASSERT_NE(CParamMgr::GetInstance(), nullptr) << "the shipped configuration does not load";
  CParamMgr::GetInstance()->GetSysParam(&m_OriginalSys);
  CWireConnMgr::GetInstance()->InitMode(kWyeCategory, kWyeSubType);
  ASSERT_TRUE(m_MainWnd.CreateWindow(nullptr, {0, 0, 640, 480}, gui::WS_VISIBLE, 0));
  Desk().SetMainWindow(&m_MainWnd);
  *m_Record = MeasureRecord{};
  *m_Wave = WaveBlock{};
  Pump();
}

void PageTest::TearDown() {
  for (auto& page : m_Pages)
    if (page->IsWindow()) page->DestroyWindow();
  m_Pages.clear();
  m_MainWnd.DestroyWindow();
  if (m_SysChanged) CParamMgr::GetInstance()->SetSysParam(m_OriginalSys);
  if (m_WiringChanged) CWireConnMgr::GetInstance()->InitMode(kWyeCategory, kWyeSubType);
  gui::SetTextRecording(false);
  GuiTest::TearDown();
}

void PageTest::SetSys(const std::function<void(SYSPARAM&)>& change) {
  SYSPARAM sys = Sys();
  change(sys);
  m_SysChanged = true;
  CParamMgr::GetInstance()->SetSysParam(sys);
}

SYSPARAM PageTest::Sys() const {
  SYSPARAM sys{};
  CParamMgr::GetInstance()->GetSysParam(&sys);
  return sys;
}

void PageTest::SetWiring(int32_t category, int32_t subType) {
  m_WiringChanged = true;
  CWireConnMgr::GetInstance()->InitMode(category, subType);
}

void PageTest::SetWave(const std::vector<WaveChannel>& channels, uint32_t periodCounter, double frequency) {
  const SYSPARAM sys = Sys();
  const double voltsPerCount = sys.PT * 20.0 / 65536.0 * sys.PtRatio;
  const double ampsPerCount = sys.CT * 20.0 / 65536.0 * sys.CtRatio;
  for (int c = 0; c < kWaveChannels; ++c) {
    const WaveChannel wave = c < int(channels.size()) ? channels[size_t(c)] : WaveChannel{};
    const bool voltage = c < 3 || c == kWaveVoltage4;
    const double perCount = voltage ? voltsPerCount : ampsPerCount;
    const double peak = wave.rms * std::numbers::sqrt2 / perCount;
    const double phase = wave.phaseDeg * std::numbers::pi / 180.0;
    for (int j = 0; j < kWaveSamples; ++j)
      m_Wave->samples[c][j] = ToCount(peak * std::sin(2.0 * std::numbers::pi * frequency * j / kSampleRate + phase));
  }
  m_Wave->periodCounter = periodCounter;
}

void PageTest::SetPeriodCounter(uint32_t counter) { m_Wave->periodCounter = counter; }

const ValueScreenData& PageTest::ValueData() {
  m_ValueData = {RecordSource(), MainWnd(), &m_DisplayLock};
  return m_ValueData;
}

const HarmonicScreenData& PageTest::HarmonicData() {
  m_HarmonicData = {RecordSource(), &m_DisplayLock, MainWnd()};
  return m_HarmonicData;
}

const WaveScreenData& PageTest::WaveData() {
  m_WaveData = {WaveSource(), &m_DisplayLock, MainWnd()};
  return m_WaveData;
}

void PageTest::CreatePage(CBaseDialog& page) {
  ASSERT_TRUE(page.Create(false)) << "template " << page.GetTemplateId();
  page.MoveWindow(kPageArea, true);
  page.UpdateWindow();
}

void PageTest::Show(CBaseDialog& page) {
  page.ShowWindow(true);
  Pump();
}

void PageTest::Hide(CBaseDialog& page) {
  page.ShowWindow(false);
  Pump();
}

void PageTest::PostWave(CBaseDialog& page, int count) {
  for (int i = 0; i < count; ++i) page.PostWaveUpdate();
  Pump();
}

void PageTest::PostData(CBaseDialog& page, int count) {
  for (int i = 0; i < count; ++i) page.PostDataUpdate();
  Pump();
}

void PageTest::ReleaseKey(CBaseDialog& page, uint32_t key) {
  CkeyEvent& keys = page;
  switch (key) {
    case KEY_LEFT: keys.OnKeyLeft(); break;
    case KEY_RIGHT: keys.OnKeyRight(); break;
    case KEY_UP: keys.OnKeyUp(); break;
    case KEY_DOWN: keys.OnKeyDown(); break;
    case KEY_OK: keys.OnKeyOk(); break;
    case KEY_BACK:
      if (keys.GetEditState() != 0)
        keys.OnKeyCancel();
      else
        keys.OnKillKeyFocus();
      break;
    default: ADD_FAILURE() << "not a key the main window hands to pages: " << key;
  }
  Pump();
}

std::optional<gui::DrawnText> PageTest::FindText(const gui::CWnd& page, const std::string& text) const {
  std::vector<gui::DrawnText> texts = Texts(page);
  const gui::DrawnText* found = gui::FindDrawnText(texts, text);
  return found ? std::optional(*found) : std::nullopt;
}

std::string PageTest::ControlText(const gui::CWnd& page, int id) const {
  gui::CWnd* control = page.GetDlgItem(id);
  return control ? control->GetWindowText() : std::string("<no control " + std::to_string(id) + ">");
}

gui::Rect PageTest::ControlRect(const gui::CWnd& page, int id) const {
  gui::CWnd* control = page.GetDlgItem(id);
  return control ? control->GetRectInParent() : gui::Rect{};
}

gui::Color PageTest::Pixel(const gui::CWnd& page, int x, int y) const {
  gui::Point p = page.ClientToScreen({x, y});
  return gui::CDesktop::Get()->Frame().GetPixel(p.x, p.y);
}

gui::CBitmap PageTest::Snapshot(const gui::CWnd& page) const { return Crop(gui::CDesktop::Get()->Frame(), page.GetWindowRect()); }

}  // namespace screentest
