// The fixture of the measurement-point and wiring page tests: the page fixture with the
// program's password prompt and message boxes, a recording DSP side and a recording hub
// listener. Every record the pages store is put back after the test.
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
#include "message_hub.h"
#include "page_fixture.h"
#include "param_apply_ports.h"
#include "settings_test_support.h"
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

class SettingsPageTest : public screentest::PageTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Creates the page as the data center does, runs `init` (Init or SetMainWnd) and shows it.
  template <class Page>
  Page& Open(const std::function<void(Page&)>& init) {
    Page& page = OpenPage<Page>(init);
    Show(page);
    return page;
  }
  void Keys(CBaseDialog& page, const std::vector<uint32_t>& keys) {
    for (uint32_t k : keys) ReleaseKey(page, k);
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
  FIXPARAM Fix() const;
  ALARM_PARAM Alarm() const;
  HARMLIMIT HarmCur() const;
  // A key of TKPQCfg.ini or of the active setting group, as python3 reads the UTF-16 file.
  static std::string IniValue(const std::string& section, const std::string& key);
  static std::string GroupValue(const std::string& key);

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
  SYSPARAM m_Sys{};
  FIXPARAM m_Fix{};
  ALARM_PARAM m_Alarm{};
  HARMLIMIT m_HarmCur{};
  WIRECONNPARAM m_WireConn{};
  DSPPARAM m_DspParam{};
};

}  // namespace settingstest
