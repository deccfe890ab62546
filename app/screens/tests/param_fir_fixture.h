// The system settings page under a test main window on a headless desktop: a program directory
// with the shipped configuration (time server on a loopback address where nothing listens), a
// fresh device folder per test with two adapters in its table and no serial port mapped, a
// recording hub listener and a scripted settings login.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ce/debug.h"
#include "gui_fixture.h"
#include "message_hub.h"
#include "network_test_util.h"
#include "param_fir_dlg.h"
#include "password_authen.h"
#include "settings_test_support.h"
#include "temp_device_dir.h"

namespace paramfirtest {

// The program directory of the whole test program.
const std::string& ProgramDir();
// TKPQCfg.ini of the program directory as UTF-8 text.
std::string ReadConfigText();
// Sets one key of TKPQCfg.ini through the configuration store.
void SetConfig(const std::string& section, const std::string& key, const std::string& value);

// The settings login: answers every prompt with `result` (kIdOk or kIdCancel) and counts them.
class CScriptedLogin : public ISoftKeyboard {
 public:
  int RunModal(const SoftKeyboardSetup&) override {
    ++prompts;
    return result;
  }
  int result = kIdOk;
  int prompts = 0;
};

// Records every hub post of the ids it listens to, in order.
class CHubRecorder : public CMessageListener {
 public:
  explicit CHubRecorder(std::vector<int32_t> ids);
  ~CHubRecorder() override;
  void OnMessage(int32_t id, int32_t param) override { posts.emplace_back(id, param); }
  std::vector<std::pair<int32_t, int32_t>> posts;

 private:
  std::vector<int32_t> m_Ids;
};

inline const kxtest::AdapterSetup kLan1{"DM9CE1", "192.168.1.100", "255.255.255.0", "192.168.1.1", "00:1a:2b:3c:4d:01"};
inline const kxtest::AdapterSetup kLan2{"DM9CE2", "10.0.0.5", "255.0.0.0", "10.0.0.1", "00:1a:2b:3c:4d:02"};

class ParamFirTest : public gui::test::GuiTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Creates and initialises the page as the data center does; `adapters` installs LAN1 and
  // LAN2 first.
  void OpenPage(bool adapters = true);
  void ClosePage();
  CParamFirDlg& Page() { return *m_Page; }
  // Keys as the main window delivers them.
  void Keys(const std::string& keys);
  // The control of the page with that id.
  gui::CWnd* Control(int id) { return m_Page->GetDlgItem(id); }
  CPQEdit& Edit(int id) { return *dynamic_cast<CPQEdit*>(Control(id)); }
  std::string EditText(int id);
  bool Visible(int id) { return Control(id)->IsShown(); }
  bool Enabled(int id) { return Control(id)->IsWindowEnabled(); }
  // The page as shown on the screen (pumped and painted first).
  const gui::CBitmap& Screen();
  // Debug lines written since the last call.
  std::vector<std::string> TakeDebug();
  // Runs `action` with the script driving the modal windows it opens; `onEnd` runs on every
  // idle turn after the script (the default closes whatever is open with the back key).
  void RunScripted(settingstest::CModalScript& script, const std::function<void()>& action);

  gui::CWnd m_Main;
  std::unique_ptr<TempDeviceDir> m_Device;
  std::unique_ptr<CParamFirDlg> m_Page;
  CScriptedLogin m_Login;
  std::vector<std::string> m_Debug;
  std::mutex m_DebugMutex;
};

}  // namespace paramfirtest
