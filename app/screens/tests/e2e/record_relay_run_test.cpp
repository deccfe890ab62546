// The recording and relay settings pages in the running instrument, the relays and inputs
// worked through the simulated board.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "settings_run_fixture.h"

namespace settingsrun {
namespace {

// Regions of the pages that change with what they show.
constexpr gui::Rect kRecorderStatus{50, 420, 400, 440};  // the recorder's state, manual tab
constexpr gui::Rect kInput2Line{30, 290, 200, 310};      // "开入2 : ..." on the relay page
constexpr gui::Rect kRelay2Radios{30, 200, 160, 222};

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
}  // namespace settingsrun
