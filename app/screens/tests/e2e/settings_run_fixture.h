// The settings pages in the running instrument: Tarvane at fast pace, headless, worked through
// the panel port as an operator would, the screen watched in snapshots. A test may stop the
// program and start it again on the same folders.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "e2e_harness.h"
#include "gui/geometry.h"

namespace settingsrun {

// Navigation tree items (screen points): "系统设置", then "参数设置", then its pages.
constexpr const char* kOpenSettings[] = {"touch 583 324", "touch 583 276"};
constexpr const char* kPointItem = "touch 583 328";
constexpr const char* kRecordItem = "touch 583 354";
constexpr const char* kRelayItem = "touch 583 380";

// A UTF-16LE file (the configuration files) as UTF-8 text, and back.
std::string ReadUtf16(const std::string& path);
bool WriteUtf16(const std::string& path, const std::string& utf8);

// The touches that type `password` on the on-screen keyboard and press Enter.
std::vector<std::string> PasswordTouches(const std::string& password);

class SettingsPagesRun : public e2e::E2eTest {
 protected:
  SettingsPagesRun();

  void SetUp() override;
  // Replaces one line of the test's copy of TKPQCfg.ini.
  void SetConfigLine(const std::string& from, const std::string& to);
  // The program run now (the first one until Restart).
  e2e::CProgramRun& Run() { return m_Restarted ? *m_Restarted : m_Run; }
  void Panel(const std::string& command);
  // A touch on the tree or the page, handled before the next command.
  void Touch(const std::string& command);
  // Starts the program and opens the settings branch of the tree.
  void Start();
  // Ends the program with SIGTERM (it must end cleanly) and starts it again on the same folders.
  void Restart();
  // The pixels of `region` on the screen as it is once everything queued was handled.
  std::vector<uint32_t> Region(const gui::Rect& region);
  bool WaitForRegion(const gui::Rect& region, const std::vector<uint32_t>& look, bool same, int timeoutMs = 120000);

 private:
  void OpenSettings();

  std::unique_ptr<e2e::CProgramRun> m_Restarted;
  int m_Shots = 0;
};

}  // namespace settingsrun
