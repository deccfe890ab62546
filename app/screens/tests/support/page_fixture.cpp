#include "page_fixture.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/param_mgr.h"
#include "gui/desktop.h"
#include "offline_setup.h"
#include "screen_test_env.h"
#include "wake_up_guard.h"
#include "foundation/wire_conn_mgr.h"

namespace screentest {

namespace {

constexpr double kSampleRate = 25600.0;
constexpr int32_t kWyeCategory = 4, kWyeSubType = 1;

int16_t ToCount(double value) { return static_cast<int16_t>(std::lround(std::clamp(value, -32768.0, 32767.0))); }

}  // namespace

void PageTest::SetUp() {
  ProgramDir();  // the environment laid out the program directory
  GuiTest::SetUp();
  gui::SetTextRecording(true);
  ASSERT_NE(CParamMgr::GetInstance(), nullptr) << "the shipped configuration does not load";
  CWireConnMgr::GetInstance()->InitMode(kWyeCategory, kWyeSubType);
  ASSERT_TRUE(m_MainWnd.CreateWindow(nullptr, {0, 0, 640, 480}, gui::WS_VISIBLE, 0));
  Desk().SetMainWindow(&m_MainWnd);
  kxoffline::MapNoSerialPorts(m_Device.Path());
  *m_Record = MeasureRecord{};
  *m_Wave = WaveBlock{};
  Pump();
}

void PageTest::TearDown() {
  for (auto& page : m_Pages)
    if (page->IsWindow()) page->DestroyWindow();
  m_Pages.clear();
  Desk().SetIdleHook(nullptr);
  Desk().SetMainWindow(nullptr);
  m_MainWnd.DestroyWindow();
  if (m_WiringChanged) CWireConnMgr::GetInstance()->InitMode(kWyeCategory, kWyeSubType);
  gui::SetTextRecording(false);
  GuiTest::TearDown();
}

void PageTest::SetWiring(int32_t category, int32_t subType) {
  m_WiringChanged = true;
  CWireConnMgr::GetInstance()->InitMode(category, subType);
}

void PageTest::SetWave(const std::vector<WaveChannel>& channels, uint32_t periodCounter, double frequency) {
  const SYSPARAM sys = Sys();
  const double voltsPerCount = sys.PT * 20.0 / 65536.0 * sys.PtRatio;
  const double ampsPerCount = sys.CT * 20.0 / 65536.0 * sys.CtRatio;
  for (int c = 0; c < kLiveWaveChannels; ++c) {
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
      if (keys.GetEditState() != 0) keys.OnKeyCancel();
      else keys.OnKillKeyFocus();
      break;
    default: ADD_FAILURE() << "not a key the main window hands to pages: " << key;
  }
  Pump();
}

void PageTest::ReleaseKeys(CBaseDialog& page, std::string_view keys) {
  for (char k : keys) {
    switch (k | 0x20) {
      case 'l': ReleaseKey(page, KEY_LEFT); break;
      case 'r': ReleaseKey(page, KEY_RIGHT); break;
      case 'u': ReleaseKey(page, KEY_UP); break;
      case 'd': ReleaseKey(page, KEY_DOWN); break;
      case 'o': ReleaseKey(page, KEY_OK); break;
      case 'b': ReleaseKey(page, KEY_BACK); break;
      default: ADD_FAILURE() << "no key '" << k << "'";
    }
  }
}

void PageTest::Close(CBaseDialog& page) {
  if (page.IsWindow()) page.DestroyWindow();
  std::erase_if(m_Pages, [&](const std::unique_ptr<CBaseDialog>& p) { return p.get() == &page; });
  Pump();
}

bool PageTest::RunUntil(const std::function<bool()>& done, int timeoutMs) {
  Pump();
  if (done()) return true;
  WakeUpGuard guard(MainWnd(), timeoutMs);
  Desk().RunUntil([&] { return guard.Expired() || done(); });
  Pump();
  return done();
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

void PageTest::ExpectPixels(const gui::CWnd& page, const std::vector<PixelProbe>& probes) {
  Pump();
  for (const PixelProbe& p : probes) {
    if (p.equal) EXPECT_EQ(Pixel(page, p.x, p.y), p.color) << "at (" << p.x << ", " << p.y << ")";
    else EXPECT_NE(Pixel(page, p.x, p.y), p.color) << "at (" << p.x << ", " << p.y << ")";
  }
}

const gui::CBitmap& PageTest::Screen() {
  Pump();
  return gui::CDesktop::Get()->Frame();
}

gui::CBitmap PageTest::Snapshot(const gui::CWnd& page) const {
  return Crop(gui::CDesktop::Get()->Frame(), page.GetWindowRect());
}

}  // namespace screentest
