// The recording and relay settings pages in the running instrument: Tarvane at fast pace,
// headless, worked through the panel port as an operator would, the pages watched in snapshots
// and the relays and inputs through the simulated board.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ce/text.h"
#include "e2e_harness.h"
#include "gui/gdi.h"

namespace {

// Navigation tree items (screen points): "系统设置", then "参数设置", then its pages.
constexpr const char* kOpenSettings[] = {"touch 583 324", "touch 583 276"};
constexpr const char* kRecordItem = "touch 583 354";
constexpr const char* kRelayItem = "touch 583 380";
// Regions of the pages that change with what they show.
constexpr gui::Rect kRecorderStatus{50, 420, 400, 440};  // the recorder's state, manual tab
constexpr gui::Rect kInput2Line{30, 290, 200, 310};       // "开入2 : ..." on the relay page
constexpr gui::Rect kRelay2Radios{30, 200, 160, 222};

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
  return e2e::CInstrumentFolders::WriteFile(path, std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2));
}

class SettingsPagesRun : public e2e::E2eTest {
 protected:
  SettingsPagesRun() : E2eTest({KX_TARVANE}) {}

  void SetUp() override {
    E2eTest::SetUp();
    ASSERT_TRUE(m_Folders.WriteFile(m_Folders.ProgramFile("protocol.ini"), "[protocol]\r\nIEC61850=0\r\n"));
  }
  // Replaces one line of the test's copy of TKPQCfg.ini.
  void SetConfigLine(const std::string& from, const std::string& to) {
    const std::string path = m_Folders.ProgramFile("TKPQCfg.ini");
    std::string text = ReadUtf16(path);
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    ASSERT_TRUE(WriteUtf16(path, text));
  }
  void Panel(const std::string& command) { ASSERT_EQ(m_Run.Panel(command), "ok") << command << m_Run.Output(); }
  // A touch on the tree or the page, handled before the next command.
  void Touch(const std::string& command) {
    Panel(command);
    Panel("idle");
  }
  void Start() {
    ASSERT_TRUE(m_Run.Start("Tarvane"));
    ASSERT_TRUE(m_Run.WaitForSystemLog("KX420 Started")) << m_Run.Output();
    for (const char* item : kOpenSettings) Touch(item);
  }
  // The pixels of `region` on the screen as it is once everything queued was handled.
  std::vector<uint32_t> Region(const gui::Rect& region) {
    const std::string path = m_Folders.Root() + "screen-" + std::to_string(++m_Shots) + ".png";
    if (m_Run.Panel("snapshot " + path) != "ok") return {};
    const gui::CBitmap screen = gui::CBitmap::LoadPng(path);
    std::vector<uint32_t> pixels;
    for (int y = region.top; y < region.bottom; ++y)
      for (int x = region.left; x < region.right; ++x) pixels.push_back(screen.GetPixel(x, y).Pixel());
    return pixels;
  }
  bool WaitForRegion(const gui::Rect& region, const std::vector<uint32_t>& look, bool same, int timeoutMs = 120000) {
    return m_Run.WaitUntil([&] { return (Region(region) == look) == same; }, timeoutMs);
  }

  int m_Shots = 0;
};

// DI recording saved with input 1 rising and input 2 falling: a rising input 1 starts a
// recording, a falling input 2 another once it ended; a falling input 1 or a rising input 2
// starts nothing (shown on the relay page before the recording page is looked at again).
TEST_F(SettingsPagesRun, DigitalInputEdgesStartRecordings) {
  SetConfigLine("RelayEnable=0", "RelayEnable=1");
  SetConfigLine("RelayEventId=0,0,0,0", "RelayEventId=1,0,0,1");
  Start();
  Touch(kRelayItem);  // the relay page hears the inputs from now on
  const std::vector<uint32_t> input2Low = Region(kInput2Line);
  Touch(kRecordItem);
  const std::vector<uint32_t> idle = Region(kRecorderStatus);
  ASSERT_FALSE(idle.empty());

  Panel("input 0 on");
  ASSERT_TRUE(WaitForRegion(kRecorderStatus, idle, false)) << "no recording after input 1 rose";
  ASSERT_TRUE(WaitForRegion(kRecorderStatus, idle, true)) << "the recording did not end";

  Panel("input 0 off");
  Panel("input 1 on");
  Touch(kRelayItem);
  ASSERT_TRUE(WaitForRegion(kInput2Line, input2Low, false)) << "input 2 not shown high";
  Touch(kRecordItem);
  EXPECT_EQ(Region(kRecorderStatus), idle) << "input 1 falling or input 2 rising started a recording";

  Panel("input 1 off");
  EXPECT_TRUE(WaitForRegion(kRecorderStatus, idle, false)) << "no recording after input 2 fell";
  EXPECT_EQ(m_Run.Stop(SIGTERM), 0);
}

// The settings password typed on the on-screen keyboard, which opens in the middle of the screen
// ((640 - 190) / 2, (480 - 225) / 2): digits and Enter as touches at the centres of its keys.
std::vector<std::string> PasswordTouches(const std::string& password) {
  constexpr int kLeft = 225 + 1, kTop = 127 + 1;  // inside its border
  std::vector<std::string> touches;
  auto at = [&](int x, int y) { touches.push_back("touch " + std::to_string(kLeft + x) + " " + std::to_string(kTop + y)); };
  for (char c : password) {
    if (c == '0') at(25, 195);
    else at(25 + 45 * ((c - '1') % 3), 160 - 35 * ((c - '1') / 3));
  }
  at(160, 177);  // Enter
  return touches;
}

// Manual start from the recording page by keys, behind the password typed on the keyboard: the
// status line shows the recording, then the idle look once the recording ended.
TEST_F(SettingsPagesRun, ManualStartByKeysAndPassword) {
  Start();
  Touch(kRecordItem);
  const std::vector<uint32_t> idle = Region(kRecorderStatus);
  ASSERT_FALSE(idle.empty());
  Touch("key press 40");  // Down: the manual start button
  Panel("key press 13");  // OK: the password prompt
  for (const std::string& touch : PasswordTouches(KX_FACTORY_SETTINGS_PASSWORD)) Panel(touch);
  EXPECT_TRUE(WaitForRegion(kRecorderStatus, idle, false)) << "no recording after the manual start";
  EXPECT_TRUE(WaitForRegion(kRecorderStatus, idle, true)) << "the recording did not end";
  EXPECT_EQ(m_Run.Stop(SIGTERM), 0);
}

// A tap on relay 2's "闭合" switches relay 2 off and moves its radios; a second tap changes
// nothing.
TEST_F(SettingsPagesRun, RelayTwoSwitchedByATap) {
  Start();
  Touch(kRelayItem);
  EXPECT_EQ(m_Run.Panel("relays"), "ok 11");
  const std::vector<uint32_t> open = Region(kRelay2Radios);
  Touch("touch 45 211");
  EXPECT_EQ(m_Run.Panel("relays"), "ok 10");
  EXPECT_TRUE(WaitForRegion(kRelay2Radios, open, false));
  const std::vector<uint32_t> closed = Region(kRelay2Radios);
  Touch("touch 45 211");
  EXPECT_EQ(m_Run.Panel("relays"), "ok 10");
  EXPECT_EQ(Region(kRelay2Radios), closed);
  EXPECT_EQ(m_Run.Stop(SIGTERM), 0);
}

// Inputs changing while F4 ends the program: both pages listen to them until their windows go;
// the program ends cleanly.
TEST_F(SettingsPagesRun, InputsChangingWhileTheProgramEnds) {
  Start();
  Touch(kRelayItem);
  Touch(kRecordItem);
  Panel("input 0 on");
  Panel("key press 115");
  for (int i = 0; i < 20; ++i) m_Run.Panel(std::string("input ") + (i % 2 ? "0" : "1") + (i % 4 < 2 ? " off" : " on"));
  EXPECT_EQ(m_Run.WaitForExit(), 0) << m_Run.Output();
}

}  // namespace
