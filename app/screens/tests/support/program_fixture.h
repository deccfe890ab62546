// The program fixture of the screen tests: the main window with its data center, the simulated
// board in fast mode and every page, in-process on a headless desktop with the test clock, as
// Tarvane runs them. Pages are opened with the front-panel keys on the navigation tree; waits
// run the program until a page has received a number of display notices (the time-out only
// guards against a hang).
//
// The board never stops sending: the message queue is seldom empty, and input comes after the
// posted notices. So nothing here waits for an empty queue without a bound: a key or tap is
// handled until the desktop has delivered it and a marker posted behind it came through, then
// for at most kDrainMs until the queue runs empty; a wait ends at the notice it counts.
//
// How to use it:
//   class MyProgramTest : public screentest::ProgramTest {};
//   TEST_F(MyProgramTest, Something) {
//     WriteScenario("[signal]\nfrequency = 50.0\n...");   // optional, before StartProgram
//     StartProgram();
//     OpenItem(10);                                        // cursor there with up/down, OK
//     CRealFirstDlg& page = *Center().GetRealValuePage();
//     ASSERT_TRUE(WaitForNotices(page, WM_DATA_UPDATE, 3));
//     EXPECT_TRUE(gui::FindDrawnText(gui::DrawnTexts(page), "..."));
//   }
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "ui/base_dialog.h"
#include "shell/data_center.h"
#include "debug_capture.h"
#include "gui_fixture.h"
#include "shell/main_frame_dlg.h"
#include "sys_param_override.h"
#include "temp_device_dir.h"

namespace screentest {

class ProgramTest : public gui::test::GuiTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The scenario of the simulated converter (platform/board/README.md); the shipped one unless
  // a test writes its own before StartProgram.
  void WriteScenario(const std::string& text);
  // Changes the SysInfor record before StartProgram (undone after the test).
  void SetSys(const std::function<void(SYSPARAM&)>& change) { m_Sys.Change(change); }
  // Creates and starts the main window (data center, acquisition, pages) and pumps.
  void StartProgram();

  CMainFrameDlg& Frame() { return m_Frame; }
  CDataCenter& Center() { return m_Frame.GetDataCenter(); }
  DebugCapture& Debug() { return m_Debug; }

  // A front-panel key pressed and released; returns once the program has handled the release
  // and what was posted until then.
  void Press(uint32_t key);
  // With the keys on the tree: the cursor moved to each item of the path from the top level
  // down to `id` with up and down, OK on each.
  void OpenItem(int id);
  // A tap (down and up) at a screen point, handled as Press handles a key.
  void TapAt(gui::Point screen);
  // The screen point at the centre of navigation item `id` where the tree last drew it.
  gui::Point ItemCentre(int id);
  // Taps navigation item `id` and runs the program until the tree has drawn itself again (the
  // tap must change the tree: a new item opened or selected).
  void TapItem(int id);
  // Handles the messages queued now (a marker posted behind them comes through), then runs the
  // queue until it is empty (paints, due timers) or kDrainMs passed.
  void Settle();
  // Moves the desktop's test clock on; what falls due then runs at the next wait or input
  // (timers only once the queue is empty, as the desktop orders them).
  void AdvanceClock(uint64_t ms) { m_Clock.Set(m_Clock.NowMs() + ms); }
  // Runs the program's messages until `page` has taken `count` more messages `message`;
  // false when `timeoutMs` of real time passed first. Returns right after the last one.
  bool WaitForNotices(const gui::CWnd& page, uint32_t message, int count, int timeoutMs = 60000);
  // Runs the program's messages until `done` is true after `page` has taken a message
  // `message`; false when `timeoutMs` of real time passed first.
  bool WaitForNotice(const gui::CWnd& page, uint32_t message, const std::function<bool()>& done, int timeoutMs = 60000);

 private:
  static constexpr uint32_t kSettleMarker = gui::WM_APP + 0x3FE;
  static constexpr int kInputTimeoutMs = 60000;
  static constexpr int kDrainMs = 2000;
  // Dispatches messages until `last` is true of one just dispatched (true) or `timeoutMs`
  // passed (false).
  bool RunUntilDispatched(const std::function<bool(const gui::Msg&)>& last, int timeoutMs);
  // Runs the program until injected input's `last` message was dispatched, then settles.
  void HandleInputUntil(const std::function<bool(const gui::Msg&)>& last);

  TempDeviceDir m_Device;
  SysParamOverride m_Sys;
  DebugCapture m_Debug;
  CMainFrameDlg m_Frame;
  bool m_Started = false;
};

}  // namespace screentest
