#include "settings_run_fixture.h"

#include <cstring>

#include "ce/text.h"
#include "gui/gdi.h"

namespace settingsrun {

std::string ReadUtf16(const std::string& path) {
  const std::string bytes = e2e::CInstrumentFolders::ReadFile(path);
  std::u16string text(bytes.size() / 2, u'\0');
  std::memcpy(text.data(), bytes.data(), text.size() * 2);
  std::string utf8;
  ce::Utf16ToUtf8(text, &utf8);
  return utf8;
}

bool WriteUtf16(const std::string& path, const std::string& utf8) {
  std::u16string text;
  if (!ce::Utf8ToUtf16(utf8, &text)) return false;
  return e2e::CInstrumentFolders::WriteFile(path,
                                            std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2));
}

// The keyboard opens in the middle of the screen ((640 - 190) / 2, (480 - 225) / 2): digits and
// Enter are touches at the centres of its keys.
std::vector<std::string> PasswordTouches(const std::string& password) {
  constexpr int kLeft = 225 + 1, kTop = 127 + 1;  // inside its border
  std::vector<std::string> touches;
  auto at = [&](int x, int y) {
    touches.push_back("touch " + std::to_string(kLeft + x) + " " + std::to_string(kTop + y));
  };
  for (char c : password) {
    if (c == '0') at(25, 195);
    else at(25 + 45 * ((c - '1') % 3), 160 - 35 * ((c - '1') / 3));
  }
  at(160, 177);  // Enter
  return touches;
}

SettingsPagesRun::SettingsPagesRun() : E2eTest({KX_TARVANE}) {}

void SettingsPagesRun::SetUp() {
  E2eTest::SetUp();
  ASSERT_TRUE(m_Folders.WriteFile(m_Folders.ProgramFile("protocol.ini"), "[protocol]\r\nIEC61850=0\r\n"));
}

void SettingsPagesRun::SetConfigLine(const std::string& from, const std::string& to) {
  const std::string path = m_Folders.ProgramFile("TKPQCfg.ini");
  std::string text = ReadUtf16(path);
  const size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
  ASSERT_TRUE(WriteUtf16(path, text));
}

void SettingsPagesRun::Panel(const std::string& command) {
  ASSERT_EQ(Run().Panel(command), "ok") << command << Run().Output();
}

void SettingsPagesRun::Touch(const std::string& command) {
  Panel(command);
  Panel("idle");
}

void SettingsPagesRun::OpenSettings() {
  ASSERT_TRUE(Run().WaitForSystemLog("KX420 Started")) << Run().Output();
  for (const char* item : kOpenSettings) Touch(item);
}

void SettingsPagesRun::Start() {
  ASSERT_TRUE(m_Run.Start("Tarvane"));
  OpenSettings();
}

void SettingsPagesRun::Restart() {
  ASSERT_EQ(Run().Stop(SIGTERM), 0) << Run().Output();
  // The new run's start is waited for in its system log.
  e2e::CInstrumentFolders::RemoveFile(m_Folders.StorageCard() + "PQsysLog.log");
  m_Restarted = std::make_unique<e2e::CProgramRun>(m_Folders);
  ASSERT_TRUE(m_Restarted->Start("Tarvane"));
  OpenSettings();
}

std::vector<uint32_t> SettingsPagesRun::Region(const gui::Rect& region) {
  const std::string path = m_Folders.Root() + "screen-" + std::to_string(++m_Shots) + ".png";
  if (Run().Panel("snapshot " + path) != "ok") return {};
  const gui::CBitmap screen = gui::CBitmap::LoadPng(path);
  std::vector<uint32_t> pixels;
  for (int y = region.top; y < region.bottom; ++y)
    for (int x = region.left; x < region.right; ++x) pixels.push_back(screen.GetPixel(x, y).Pixel());
  return pixels;
}

bool SettingsPagesRun::WaitForRegion(const gui::Rect& region, const std::vector<uint32_t>& look, bool same,
                                     int timeoutMs) {
  return Run().WaitUntil([&] { return (Region(region) == look) == same; }, timeoutMs);
}

}  // namespace settingsrun
