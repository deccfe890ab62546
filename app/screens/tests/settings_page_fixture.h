// The fixture of the settings page tests: the page fixture with the program's password prompt and
// message boxes (or a scripted login), a recording DSP side and a recording hub listener. Every
// record the pages store is put back after the test.
#pragma once
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "ui/base_dialog.h"
#include "foundation/ini_file.h"
#include "foundation/param_records.h"
#include "foundation/message_hub.h"
#include "page_fixture.h"
#include "foundation/param_apply_ports.h"
#include "modal_script.h"
#include "foundation/password_authen.h"
#include "foundation/wire_conn_mgr.h"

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
  // The integer posts of `id` only; the others are kept.
  std::vector<int32_t> TakeMessages(int32_t id);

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

// The settings login without a keyboard: answers every prompt with `result` (kIdOk or kIdCancel)
// and counts them.
class CScriptedLogin : public ISoftKeyboard {
 public:
  int RunModal(const SoftKeyboardSetup&) override {
    ++prompts;
    return result;
  }
  int result = kIdOk;
  int prompts = 0;
};

using screentest::Centre;
using screentest::CModalScript;
using screentest::TapAt;
using screentest::TopWindow;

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
  void DoubleTap(gui::Point screen);

  // The settings password from now on answered by m_Login instead of the keyboard.
  void UseScriptedLogin() { g_PasswordAuthen.SetKeyboard(&m_Login); }

  // Modal windows that open from now on: each keyboard gets the next answer typed ('C' clears,
  // '\n' is Enter) and is cancelled when no answer is left or after its answer; every message
  // box is noted and closed.
  void Answer(const std::string& typed);
  void AnswerPassword(const std::string& password = kPassword) { Answer(password + "\n"); }
  std::vector<std::string> BoxTexts() const { return m_BoxTexts; }
  int KeyboardsOpened() const { return m_Keyboards; }
  // Runs `action` with the script driving the modal windows it opens; afterwards whatever is
  // still open gets the back key on every idle turn.
  void RunScripted(CModalScript& script, const std::function<void()>& action);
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
  // TKPQCfg.ini as UTF-8 text; one key set through the configuration store.
  static std::string ConfigText();
  static void SetConfig(const std::string& section, const std::string& key, const std::string& value);

  CHubRecorder m_Hub;
  CRecordingDsp m_Dsp;
  CWiringSetter m_Wiring;
  CScriptedLogin m_Login;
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
  TOUCHWAVEPARAM m_TouchWave{};
  RELAYWAVEPARAM m_RelayWave{};
  RELAYPARAM m_Relay{};
};

// A page with a tab row (the recording and relay settings pages), opened as the data center
// opens it, with the settings password answered by m_Login.
template <class Page>
class TabPageTest : public SettingsPageTest {
 protected:
  void SetUp() override {
    SettingsPageTest::SetUp();
    UseScriptedLogin();
  }
  void OpenPage() {
    m_Page = &Open<Page>([this](Page& p) { p.Init(MainWnd()); });
  }
  void ClosePage() {
    Close(*m_Page);
    m_Page = nullptr;
  }
  void Keys(std::string_view keys) { ReleaseKeys(*m_Page, keys); }
  gui::CWnd* Item(int id) const { return m_Page->GetDlgItem(id); }
  // The control inside the focus frame.
  int FocusedId() {
    const gui::Rect r = m_Page->GetFocusRect();
    for (gui::CWnd* child : m_Page->GetChildren())
      if (child->IsShown() && child->GetRectInParent() == r) return child->GetDlgCtrlID();
    return -1;
  }

  Page* m_Page = nullptr;
};

}  // namespace settingstest
