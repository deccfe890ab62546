// The fixture of the measurement-point and wiring page tests: one page on a headless desktop
// over the shipped configuration, with the program's password prompt and message boxes, a
// recording DSP side and a recording hub listener. Every record the pages store is put back
// after the test.
#pragma once
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "base_dialog.h"
#include "foundation/ini_file.h"
#include "foundation/param_records.h"
#include "gui_fixture.h"
#include "message_hub.h"
#include "param_apply_ports.h"
#include "settings_test_support.h"
#include "temp_device_dir.h"
#include "wire_conn_mgr.h"

namespace settingstest {

inline constexpr char kPassword[] = KX_FACTORY_SETTINGS_PASSWORD;

struct HubPost {
  int32_t id;
  char kind;  // 'V' value, 'N' integer
  float value;
  bool operator==(const HubPost&) const = default;
};
std::ostream& operator<<(std::ostream& out, const HubPost& post);

// Records every hub message (any thread).
class CHubRecorder : public CMessageListener {
 public:
  CHubRecorder();
  ~CHubRecorder() override;
  void OnValueChanged(int32_t id, float value) override;
  void OnMessage(int32_t id, int32_t param) override;
  std::vector<HubPost> Take();

 private:
  std::mutex m_Mutex;
  std::vector<HubPost> m_Posts;
};

// The DSP side: wiring codes and parameter packets, as sent.
class CRecordingDsp : public IWiringDsp, public IDspParamSender {
 public:
  int SetWiring(uint32_t code) override;
  const char* GetErrorText() const override { return ""; }
  void ResendParam(const DspSysValues& values) override;
  std::vector<uint32_t> Codes();
  std::vector<DspSysValues> Packets();

 private:
  std::mutex m_Mutex;
  std::vector<uint32_t> m_Codes;
  std::vector<DspSysValues> m_Packets;
};

class SettingsPageTest : public gui::test::GuiTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Creates the page hidden as the data center does, then `init` (Init or SetMainWnd) and shows it.
  template <class Page, class Init>
  Page& OpenPage(Init init) {
    auto page = std::make_unique<Page>(nullptr);
    Page& ref = *page;
    m_Pages.push_back(std::move(page));
    EXPECT_TRUE(ref.Create(false));
    ref.MoveWindow({0, 0, 525, 480});
    init(ref);
    ref.ShowWindow(true);
    Pump();
    return ref;
  }
  // A key released while the page has the keys, as the main window hands it over.
  void Release(CkeyEvent& page, uint32_t key);
  void Keys(CkeyEvent& page, const std::vector<uint32_t>& keys) {
    for (uint32_t k : keys) Release(page, k);
  }
  void DoubleTap(gui::Point screen);

  // Modal windows that open from now on: each keyboard gets the next answer typed ('C' clears,
  // '\n' is Enter) and is cancelled when no answer is left or after its answer; every message
  // box is noted and closed.
  void Answer(const std::string& typed);
  void AnswerPassword(const std::string& password = kPassword) { Answer(password + "\n"); }
  std::vector<std::string> BoxTexts() const { return m_BoxTexts; }
  int KeyboardsOpened() const { return m_Keyboards; }
  // Every file write fails until the test ends.
  void RefuseWrites();

  // Stores the wiring mode and makes it the manager's mode, without converting anything; the
  // posts it makes are dropped.
  void StoreWiring(int32_t category, int32_t subType);
  SYSPARAM Sys() const;
  FIXPARAM Fix() const;
  ALARM_PARAM Alarm() const;
  HARMLIMIT HarmCur() const;
  // A key of TKPQCfg.ini or of the active setting group, as python3 reads the UTF-16 file.
  static std::string IniValue(const std::string& section, const std::string& key);
  static std::string GroupValue(const std::string& key);

  gui::CBitmap Snapshot(const gui::CWnd& page) const;
  gui::WindowHandle MainWnd() const { return m_MainWnd.GetHandle(); }

  TempDeviceDir m_Device;
  gui::CWnd m_MainWnd;
  CHubRecorder m_Hub;
  CRecordingDsp m_Dsp;
  CWiringSetter m_Wiring;
  CModalScript m_Script;
  std::vector<std::string> m_BoxTexts;
  int m_Keyboards = 0;
  std::function<void()> m_OnKeyboard;  // runs when a keyboard opens

 private:
  std::shared_ptr<std::deque<std::string>> m_Answers;
  CIniFile::FileWriter m_Writer = nullptr;
  std::vector<std::unique_ptr<CBaseDialog>> m_Pages;
  SYSPARAM m_Sys{};
  FIXPARAM m_Fix{};
  ALARM_PARAM m_Alarm{};
  HARMLIMIT m_HarmCur{};
  WIRECONNPARAM m_WireConn{};
  DSPPARAM m_DspParam{};
};

}  // namespace settingstest
