// The system settings page under the settings fixture: two adapters in the device folder's
// table, the settings password answered by m_Login, the debug output captured.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "debug_capture.h"
#include "ui/msg_box.h"
#include "network_test_util.h"
#include "screens/settings/param_fir_dlg.h"
#include "settings_page_fixture.h"

namespace paramfirtest {

using settingstest::CHubRecorder;
using settingstest::CModalScript;
using settingstest::TopWindow;

inline const kxtest::AdapterSetup kLan1{"DM9CE1", "192.168.1.100", "255.255.255.0", "192.168.1.1", "00:1a:2b:3c:4d:01"};
inline const kxtest::AdapterSetup kLan2{"DM9CE2", "10.0.0.5", "255.0.0.0", "10.0.0.1", "00:1a:2b:3c:4d:02"};

class ParamFirTest : public settingstest::SettingsPageTest {
 protected:
  void SetUp() override {
    SettingsPageTest::SetUp();
    UseScriptedLogin();
  }
  // Creates and initialises the page as the data center does and shows it; `adapters`
  // installs LAN1 and LAN2 first.
  void OpenPage(bool adapters = true) {
    if (adapters) {
      kxtest::InstallAdapter(kLan1);
      kxtest::InstallAdapter(kLan2);
    }
    m_Page = &Open<CParamFirDlg>([this](CParamFirDlg& p) { p.Init(MainWnd()); });
  }
  void ClosePage() {
    if (m_Page) Close(*m_Page);
    m_Page = nullptr;
  }
  CParamFirDlg& Page() { return *m_Page; }
  // Keys as the main window delivers them: l, r, u, d, o (OK), b (back).
  void Keys(std::string_view keys) { ReleaseKeys(*m_Page, keys); }
  gui::CWnd* Control(int id) { return m_Page->GetDlgItem(id); }
  CPQEdit& Edit(int id) { return *dynamic_cast<CPQEdit*>(Control(id)); }
  std::string EditText(int id) {
    std::string text;
    Edit(id).GetText(&text);
    return text;
  }
  // A click on button `id`, as the button sends it.
  void Click(int id) {
    Page().SendMessage(gui::WM_COMMAND, gui::WPARAM(id) | (gui::WPARAM(gui::BN_CLICKED) << 16),
                       gui::LPARAM(Control(id)->GetHandle()));
  }
  // Runs `action`, collecting the texts of the boxes it shows.
  std::vector<std::string> Boxes(const std::function<void()>& action) {
    std::vector<std::string> boxes;
    CModalScript script;
    script.Add([&] {
      if (auto* box = TopWindow<CPQMsgBox>()) boxes.push_back(box->GetText());
    });
    RunScripted(script, action);
    return boxes;
  }
  bool Visible(int id) { return Control(id)->IsShown(); }
  bool Enabled(int id) { return Control(id)->IsWindowEnabled(); }
  // Debug lines written since the last call.
  std::vector<std::string> TakeDebug() { return m_Debug.Take(); }

  CParamFirDlg* m_Page = nullptr;
  screentest::DebugCapture m_Debug;
};

}  // namespace paramfirtest
