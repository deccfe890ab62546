// The main window headless on the test clock: its start-up, the key routing and navigation as
// key sequences, its window messages, hub message 46 and the exit key.
#include <gtest/gtest.h>

#include <algorithm>

#include "ui/base_dialog.h"
#include "board/panel.h"
#include "comm/app_data_promulgator.h"
#include "screens/live/harm_analy.h"
#include "shell/main_frame_dlg.h"
#include "foundation/message_hub.h"
#include "screens/live/monitor_dlg.h"
#include "ui/msg_box.h"
#include "network_test_util.h"
#include "screens/review/over_alam_dlg.h"
#include "foundation/param_apply_ports.h"
#include "screens/live/real_first_dlg.h"
#include "shell_test_env.h"
#include "ui/soft_keyboard.h"
#include "screens/review/translent_dlg.h"

namespace {

using namespace shelltest;
using Lines = std::vector<std::string>;

constexpr const char* kNotBuiltLine = "(page not built yet)";

class MainFrameTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    Desk().SetMainWindow(&frame);
    ASSERT_TRUE(frame.Create(true)) << ::testing::PrintToString(TakeDebug());
    Pump();
  }
  void TearDown() override {
    frame.GetDataCenter().Release();
    frame.DestroyWindow();
    ShellTest::TearDown();
  }
  void Press(uint32_t key) {
    Desk().InjectKey(key, true);
    Desk().InjectKey(key, false);
    Pump();
  }
  void Keys(std::initializer_list<uint32_t> keys) {
    for (uint32_t key : keys) Press(key);
  }
  // The page operations traced since the last call, without the display notices.
  Lines PageOperations() {
    Lines lines = TakeDebug(kNotBuiltLine);
    std::erase_if(lines, [](const std::string& line) {
      return line.find("::OnDataUpdate") != std::string::npos || line.find("::OnWaveUpdate") != std::string::npos;
    });
    return lines;
  }
  CDataCenter& Center() { return frame.GetDataCenter(); }
  gui::CWnd* Tree() { return &frame.GetNaviTree(); }
  CMainFrameDlg frame;
};

TEST_F(MainFrameTest, StartUpShowsTheMonitorPageWithTheKeysOnTheTree) {
  EXPECT_TRUE(frame.IsStarted());
  EXPECT_EQ(frame.GetWindowRect(), (gui::Rect{0, 0, 640, 480}));
  EXPECT_EQ(frame.GetNaviTree().GetRectInParent(), (gui::Rect{526, 0, 640, 447}));
  ASSERT_NE(frame.GetNaviTree().GetSelectedItem(), nullptr);
  EXPECT_EQ(frame.GetNaviTree().GetSelectedItem()->id, 2);
  EXPECT_EQ(Center().GetCurrentPage(), static_cast<CBaseDialog*>(Center().GetMonitorPage()));
  EXPECT_TRUE(Center().GetMonitorPage()->IsShown());
  EXPECT_EQ(frame.GetKeyTargetWnd(), Tree());
  EXPECT_EQ(frame.GetLastPageWnd(), nullptr);
  EXPECT_NE(frame.GetDlgItem(IDC_PASSWORD_WND), nullptr);
  for (int lamp = 0; lamp < 6; ++lamp) EXPECT_EQ(board::Lamps().Line(8 + lamp), lamp == 0) << lamp;
  EXPECT_NE(SystemLog().find("KX420 Started"), std::string::npos);
  // Drawn: the page colour at the left, the tree's first item and the clock at the right.
  const gui::CBitmap& screen = Desk().Frame();
  EXPECT_EQ(screen.GetPixel(10, 10), gui::Rgb(12, 14, 16));
  EXPECT_NE(screen.GetPixel(583, 5), gui::Rgb(0, 0, 0));
  EXPECT_NE(screen.GetPixel(600, 470), gui::Rgb(0, 0, 0));
}

// A key sequence from the start and where the keys and pages are afterwards.
struct KeyRow {
  const char* name;
  std::vector<uint32_t> keys;
  std::function<CBaseDialog*(CDataCenter&)> page;  // the page on show afterwards
  bool keysOnPage;
  Lines pageLines;  // the page operations the sequence ran
};

TEST_F(MainFrameTest, KeySequencesMoveKeysAndPages) {
  auto harmonic = [](CDataCenter& c) -> CBaseDialog* { return c.GetHarmonicPage(); };
  auto monitor = [](CDataCenter& c) -> CBaseDialog* { return c.GetMonitorPage(); };
  const KeyRow rows[] = {
      // Shortcut 48 opens the first harmonic view with the keys on it; its operation runs twice.
      {"shortcut 0", {KEY_SHORTCUT_0}, harmonic, true, {}},
      // Back hands the keys to the tree, left returns them to the same page.
      {"back", {KEY_SHORTCUT_0, KEY_BACK}, harmonic, false, {}},
      {"back then left", {KEY_SHORTCUT_0, KEY_BACK, KEY_LEFT}, harmonic, true, {}},
      // Left on the tree before any page had the keys does nothing.
      {"left on the tree", {KEY_LEFT}, monitor, false, {}},
      {"shortcut 2", {KEY_SHORTCUT_0, KEY_SHORTCUT_2}, monitor, false, {}},
      {"shortcut 6", {KEY_SHORTCUT_6}, [](CDataCenter& c) -> CBaseDialog* { return c.GetRealValuePage(); }, false, {}},
      {"shortcut E", {KEY_SHORTCUT_E}, [](CDataCenter& c) -> CBaseDialog* { return c.GetEventListPage(); }, true, {}},
      // An item that leaves the keys on the tree forgets the last page: left does nothing.
      {"shortcut 0, back, shortcut 6, left",
       {KEY_SHORTCUT_0, KEY_BACK, KEY_SHORTCUT_6, KEY_LEFT},
       [](CDataCenter& c) -> CBaseDialog* { return c.GetRealValuePage(); },
       false,
       {}},
      // Escape neither closes the window nor reaches the key target.
      {"escape", {KEY_ESCAPE}, monitor, false, {}},
  };
  for (const KeyRow& row : rows) {
    SCOPED_TRACE(row.name);
    Press(KEY_SHORTCUT_2);  // back to the start: item 2, keys on the tree
    TakeDebug();
    for (uint32_t key : row.keys) Press(key);
    CBaseDialog* page = row.page(Center());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Center().GetCurrentPage(), page);
    EXPECT_TRUE(page->IsShown());
    EXPECT_EQ(frame.GetKeyTargetWnd(), row.keysOnPage ? static_cast<gui::CWnd*>(page) : Tree());
    if (!row.pageLines.empty()) {
      EXPECT_EQ(PageOperations(), row.pageLines);
    }
    EXPECT_TRUE(frame.IsWindow() && frame.IsShown());
  }
}

TEST_F(MainFrameTest, KeysOnAPageReachItsKeyOperations) {
  Press(KEY_SHORTCUT_0);
  CHarmAnaly* page = Center().GetHarmonicPage();
  EXPECT_EQ(page->GetViewMode(), CHarmAnaly::kSpectrum);
  TakeDebug();
  Keys({KEY_UP, KEY_DOWN, KEY_RIGHT, KEY_OK});
  EXPECT_EQ(page->GetChart(0).GetCursor(), 1);
  Press(KEY_LEFT);
  EXPECT_EQ(page->GetChart(0).GetCursor(), 0);
  EXPECT_EQ(TakeDebug("Not Implement"), Lines{});
}

TEST_F(MainFrameTest, BackWhileAPageEditsCancelsTheEditAndKeepsTheKeys) {
  Press(KEY_SHORTCUT_0);
  CHarmAnaly* page = Center().GetHarmonicPage();
  page->SetEditState(1);
  TakeDebug();
  Press(KEY_BACK);
  EXPECT_EQ(TakeDebug("Not Implement"), Lines{"Not Implement CkeyEvent OnKeyCancel\r\n"});
  EXPECT_EQ(frame.GetKeyTargetWnd(), static_cast<gui::CWnd*>(page));
  page->SetEditState(0);
}

TEST_F(MainFrameTest, EveryItemWithAPageOpensIt) {
  for (const int id :
       {2, 3, 4, 10, 22, 23, 25, 26, 27, 28, 29, 42, 41, 50, 61, 62, 71, 73, 74, 81, 83, 84, 85, 86, 87}) {
    TakeDebug();
    EXPECT_TRUE(frame.OnItemClicked(id)) << id;
    EXPECT_EQ(TakeDebug("Clicked ID"), Lines{"Clicked ID = " + std::to_string(id) + "\r\n"});
    ASSERT_NE(Center().GetCurrentPage(), nullptr) << id;
    EXPECT_TRUE(Center().GetCurrentPage()->IsShown()) << id;
    const bool onTree = id < 22 || id == 41 || id == 42 || id == 50 || id == 61 || id == 62;
    EXPECT_EQ(frame.GetKeyTargetWnd(), onTree ? Tree() : static_cast<gui::CWnd*>(Center().GetCurrentPage())) << id;
  }
  for (const int id : {1, 20, 21, 24, 40, 60, 70, 80, 82}) EXPECT_FALSE(frame.OnItemClicked(id)) << id;
}

TEST_F(MainFrameTest, WindowMessages) {
  TakeDebug();
  frame.PostMessage(WM_DSP_VERSION, 0, 0);
  Pump();
  EXPECT_EQ(PageOperations(), Lines{});
  frame.PostMessage(WM_REFRESH_ALARM_LIST, 0, 0);
  frame.PostMessage(WM_REFRESH_EVENT_LIST, 0, 0);
  Pump();
  EXPECT_EQ(TakeDebug("CTranslentDlg can not list files").size(), 1u);  // the event list reloaded
}

// Records what hub message 46 publishes.
class CPublishRecorder : public IProtocolPublisher {
 public:
  void NotifyParamChanged() override { ++paramChanges; }
  void DistributeIdentityString(int32_t index, const std::string&) override { indexes.push_back(index); }
  int paramChanges = 0;
  std::vector<int32_t> indexes;
};

TEST_F(MainFrameTest, HubMessage46PublishesThePageCodesDeviceInformation) {
  kxtest::InstallAdapter({"DM9CE1", "192.168.1.10", "255.255.255.0", "192.168.1.1", "00-11-22-33-44-55"});
  kxtest::InstallAdapter({"DM9CE2", "192.168.2.10", "255.255.255.0", "192.168.2.1", "00-11-22-33-44-66"});
  CPublishRecorder recorder;
  ParamApplyPorts ports = GetParamApplyPorts();
  ParamApplyPorts saved = ports;
  ports.protocol = &recorder;
  SetParamApplyPorts(ports);
  CMessageHub::GetInstance().Notify(kHubSettingsSaved, 2);
  EXPECT_TRUE(recorder.indexes.empty());
  CMessageHub::GetInstance().Notify(kHubSettingsSaved, 1);
  EXPECT_EQ(recorder.indexes, (std::vector<int32_t>{10, 11, 12, 13}));
  SetParamApplyPorts(saved);
}

TEST_F(MainFrameTest, ExitKeyReleasesTheDataCenterAndEndsTheWindow) {
  TakeDebug();
  Press(KEY_EXIT);
  EXPECT_EQ(TakeDebug("[DataCenter]"),
            (Lines{"[DataCenter] DataManager Release Ok!\r\n", "[DataCenter] Communication Release Ok!\r\n"}));
  EXPECT_EQ(Center().GetDataManager(), nullptr);
  EXPECT_FALSE(frame.IsShown());
  frame.DestroyWindow();
  for (int lamp = 0; lamp < 6; ++lamp) EXPECT_FALSE(board::Lamps().Line(8 + lamp)) << lamp;
}

TEST_F(MainFrameTest, CommandExitAndAStopRequestEndTheSameWay) {
  frame.OnStopRequest();
  Pump();
  EXPECT_EQ(Center().GetDataManager(), nullptr);
  EXPECT_FALSE(frame.IsShown());
}

// A stop while a box runs over the keyboard over a page (a settings page asking the password):
// both close with IDCANCEL, the page code after them still finds the data center, and the exit
// path follows once their loops returned.
TEST_F(MainFrameTest, AStopClosesTheBoxesOverAPageBeforeTheExitPath) {
  constexpr int kGiveUp = 50;  // idle turns before the test ends the boxes itself
  int step = 0, boxResult = 0;
  Desk().SetIdleHook([&] {
    if (step == 0) {
      ++step;
      boxResult = CPQMsgBox(MSGBOX_ICON_WARNING, MSGBOX_BTN_YES, "text").DoModal();  // over the keyboard
    } else if (step++ == 1) {
      frame.OnStopRequest();  // in the box's loop
    } else if (step > kGiveUp) {
      for (gui::CWnd* window : Desk().TopLevels())
        if (auto* box = dynamic_cast<gui::CDialog*>(window); box && box->IsModal()) box->EndDialog(gui::IDCANCEL);
    }
  });
  const int keyboardResult = CSoftKeybordDlg(&frame).DoModal();
  Desk().SetIdleHook(nullptr);
  EXPECT_LT(step, kGiveUp);
  EXPECT_EQ(boxResult, gui::IDCANCEL);
  EXPECT_EQ(keyboardResult, gui::IDCANCEL);
  EXPECT_NE(Center().GetDataManager(), nullptr);
  EXPECT_TRUE(frame.IsShown());
  Pump();
  EXPECT_EQ(Center().GetDataManager(), nullptr);
  EXPECT_FALSE(frame.IsShown());
}

}  // namespace
