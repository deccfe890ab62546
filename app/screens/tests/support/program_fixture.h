// The program fixture of the screen tests: the main window with its data center, the simulated
// board in fast mode and every page, in-process on a headless desktop with the test clock, as
// Tarvane runs them. Pages are opened with the front-panel keys on the navigation tree; waits
// run the program until a page has received a number of display notices (the time-out only
// guards against a hang).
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
#include <string>

#include "base_dialog.h"
#include "data_center.h"
#include "debug_capture.h"
#include "gui_fixture.h"
#include "main_frame_dlg.h"
#include "temp_device_dir.h"

namespace screentest {

class ProgramTest : public gui::test::GuiTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The scenario of the simulated converter (platform/board/README.md); the shipped one unless
  // a test writes its own before StartProgram.
  void WriteScenario(const std::string& text);
  // Creates and starts the main window (data center, acquisition, pages) and pumps.
  void StartProgram();

  CMainFrameDlg& Frame() { return m_Frame; }
  CDataCenter& Center() { return m_Frame.GetDataCenter(); }
  DebugCapture& Debug() { return m_Debug; }

  // A front-panel key pressed and released, then pumped.
  void Press(uint32_t key);
  // With the keys on the tree: the cursor moved to each item of the path from the top level
  // down to `id` with up and down, OK on each.
  void OpenItem(int id);
  // A tap (down and up) at a screen point, then pumped.
  void TapAt(gui::Point screen);
  // Runs the program's messages until `page` has taken `count` more messages `message`;
  // false when `timeoutMs` of real time passed first.
  bool WaitForNotices(const gui::CWnd& page, uint32_t message, int count, int timeoutMs = 60000);

 private:
  TempDeviceDir m_Device;
  DebugCapture m_Debug;
  CMainFrameDlg m_Frame;
  bool m_Started = false;
};

}  // namespace screentest
