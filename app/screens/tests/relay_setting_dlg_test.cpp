// The relay settings page on the simulated board: relay and input states as they change, relay
// switching by taps, the relay 2 association saved behind the password and followed at once.
#include <gtest/gtest.h>

#include <thread>

#include <board/panel.h>

#include "core/alarm_output_state.h"
#include "core/relay_control.h"
#include "golden_image.h"
#include "foundation/param_mgr.h"
#include "screens/settings/relay_setting_dlg.h"
#include "settings_page_fixture.h"

namespace {

using namespace gui;

constexpr Color kFrameBlue = Rgb(0, 80, 255);
constexpr Color kOutline = Rgb(100, 100, 100);

class RelaySettingDlgTest : public settingstest::TabPageTest<CRelaySettingDlg> {
 protected:
  void SetUp() override {
    TabPageTest::SetUp();
    CParamMgr::GetInstance()->GetRelayParam(&m_Shipped);
    CRelayManager::GetInstance()->Release();
    board::ResetDevices();
    ASSERT_EQ(CRelayManager::GetInstance()->Init(), 1);
    CRelayManager::GetInstance()->OnInputChanged();
    ASSERT_EQ(m_Alarm->Reset(), 1);
  }
  void TearDown() override {
    TabPageTest::TearDown();
    CRelayManager::GetInstance()->Release();
    m_Alarm->Reset();
  }
  CBitmapPushButton* Radio(int id) { return static_cast<CBitmapPushButton*>(Item(id)); }
  std::string Text(int id) { return Item(id)->GetWindowText(); }
  void TapItem(int id) { Tap(settingstest::Centre(Item(id)->GetWindowRect())); }
  bool SaveEnabled() { return Item(IDC_RELAY_SAVE)->IsWindowEnabled(); }
  // Saves the association with exactly `rows` ticked.
  void SaveRows(std::initializer_list<int> rows) {
    OpenPage();
    Keys("ROD");
    for (int row : rows) {
      while (m_Page->GetCurrentNode() + 1 < row) Keys("D");
      if (m_Page->GetCurrentNode() != row) Keys("R");
      ASSERT_EQ(m_Page->GetCurrentNode(), row);
      Keys("O");
    }
    while (m_Page->GetCurrentNode() != CRelaySettingDlg::kSaveNode) Keys("D");
    Keys("O");
  }
  // Begins or ends of an event, delivered from another thread as the event writer does.
  void EventFromAnotherThread(int type, int begin) {
    std::thread([this, type, begin] { m_Alarm->OnEvent(type, begin); }).join();
  }

  CAlarmOutputState* m_Alarm = CAlarmOutputState::GetInstance();
  RELAYPARAM m_Shipped{};  // as shipped
};

TEST_F(RelaySettingDlgTest, FirstOpenShowsTheStartState) {
  board::Inputs().SetInputs(true, false);  // the lines keep their template texts anyway
  OpenPage();
  EXPECT_EQ(m_Page->GetOpenTab(), CRelaySettingDlg::kStatusTab);
  EXPECT_EQ(m_Page->GetFocusLevel(), 0);
  for (int open : {IDC_RELAY1_OPEN, IDC_RELAY2_OPEN}) EXPECT_TRUE(Radio(open)->GetCheck()) << open;
  for (int close : {IDC_RELAY1_CLOSE, IDC_RELAY2_CLOSE}) EXPECT_FALSE(Radio(close)->GetCheck()) << close;
  for (int line : {IDC_RELAY1_ACTION, IDC_RELAY2_ACTION}) {
    const std::string text = Text(line);
    ASSERT_EQ(text.size(), 20u + std::string("程序启动打开!").size()) << text;
    EXPECT_EQ(text.substr(4, 1), "-");
    EXPECT_EQ(text.substr(19), " 程序启动打开!");
  }
  EXPECT_EQ(Text(IDC_INPUT1_LEVEL), "开入1 : 低");
  EXPECT_EQ(Text(IDC_INPUT2_LEVEL), "开入2 : 低");
  EXPECT_FALSE(Item(IDC_RELAY_SAVE)->IsShown());
  EXPECT_FALSE(SaveEnabled());
  EXPECT_FALSE(Item(IDC_RELAY_ACTION_TYPE)->IsShown());
  EXPECT_EQ(Item(IDC_RELAY_ACTION_TYPE)->GetRectInParent(), (Rect{240, 110, 340, 136}));
  EXPECT_FALSE(Item(IDC_RELAY_SPARE_STATIC)->IsShown());
  EXPECT_TRUE(Item(IDC_RELAY_CHECK1)->IsShown());
  for (int row = 0; row < kSteadyEventRows; ++row) {
    CWnd* box = Item(IDC_STEADY_ROW_FIRST + row);
    ASSERT_NE(box, nullptr);
    const int x = row % 2 ? 300 : 65, y = 172 + 26 * (row / 2);
    EXPECT_EQ(box->GetRectInParent(), (Rect{x, y, x + 150, y + 15})) << row;
    EXPECT_EQ(box->GetWindowText(), g_SteadyEventNames[row]);
    EXPECT_FALSE(box->IsShown());
  }
  EXPECT_EQ(std::string(g_SteadyEventNames[10]), "谐波电流有效值越限");
}

TEST_F(RelaySettingDlgTest, TapsSwitchTheRelays) {
  OpenPage();
  TapItem(IDC_RELAY2_CLOSE);
  EXPECT_FALSE(board::Pins().Pin(106));
  EXPECT_EQ(GetRelayOutputState(1), 0u);
  EXPECT_TRUE(Radio(IDC_RELAY2_CLOSE)->GetCheck());
  EXPECT_FALSE(Radio(IDC_RELAY2_OPEN)->GetCheck());
  EXPECT_EQ(Text(IDC_RELAY2_ACTION), "");
  EXPECT_NE(Text(IDC_RELAY1_ACTION), "");
  TapItem(IDC_RELAY2_CLOSE);  // already closed: nothing changes
  EXPECT_FALSE(board::Pins().Pin(106));
  EXPECT_TRUE(Radio(IDC_RELAY2_CLOSE)->GetCheck());
  EXPECT_FALSE(Radio(IDC_RELAY2_OPEN)->GetCheck());
  TapItem(IDC_RELAY2_OPEN);
  EXPECT_TRUE(board::Pins().Pin(106));
  EXPECT_TRUE(Radio(IDC_RELAY2_OPEN)->GetCheck());
  TapItem(IDC_RELAY1_CLOSE);
  EXPECT_FALSE(board::Pins().Pin(105));
  EXPECT_EQ(Text(IDC_RELAY1_ACTION), "");
  EXPECT_EQ(m_Login.prompts, 0);  // no password for the relays
}

TEST_F(RelaySettingDlgTest, InputLinesFollowTheInputs) {
  OpenPage();
  board::Inputs().SetInput(0, true);
  EXPECT_TRUE(RunUntil([&] { return Text(IDC_INPUT1_LEVEL) == "开入1 : 高"; }));
  EXPECT_EQ(Text(IDC_INPUT2_LEVEL), "开入2 : 低");
  board::Inputs().SetInput(1, true);
  EXPECT_TRUE(RunUntil([&] { return Text(IDC_INPUT2_LEVEL) == "开入2 : 高"; }));
  board::Inputs().SetInput(0, false);
  EXPECT_TRUE(RunUntil([&] { return Text(IDC_INPUT1_LEVEL) == "开入1 : 低"; }));
}

// Changes made in other threads reach the page only through its window.
TEST_F(RelaySettingDlgTest, ChangesFromOtherThreadsArePostedToThePage) {
  RELAYITEM item{};
  item.steadyEventList[0] = 1;
  m_Alarm->ApplyRelayConfig(item);
  OpenPage();
  EventFromAnotherThread(1, 1);
  EXPECT_EQ(GetRelayOutputState(1), 0u);
  EXPECT_TRUE(Radio(IDC_RELAY2_OPEN)->GetCheck());  // not yet: the post waits for the UI thread
  Pump();
  EXPECT_TRUE(Radio(IDC_RELAY2_CLOSE)->GetCheck());
  EXPECT_FALSE(Radio(IDC_RELAY2_OPEN)->GetCheck());
  EXPECT_EQ(Text(IDC_RELAY2_ACTION).substr(19), " 频率上越限");
  EventFromAnotherThread(1, 0);
  Pump();
  EXPECT_TRUE(Radio(IDC_RELAY2_OPEN)->GetCheck());
  EXPECT_EQ(Text(IDC_RELAY2_ACTION).substr(19), " 所有事件结束!");
}

TEST_F(RelaySettingDlgTest, SavedRowsDriveRelayTwoAtOnce) {
  SaveRows({0, 4});
  EXPECT_EQ(m_Login.prompts, 1);
  EXPECT_FALSE(SaveEnabled());
  const std::string text = ConfigText();
  EXPECT_NE(text.find("steadyEventList2=1,0,0,0,1,0,0,0,0,0,0\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("actionType2=" + std::to_string(m_Shipped.relay[1].actionType) + "\r\n"), std::string::npos);
  const uint32_t action = uint32_t(m_Shipped.relay[1].actionType);
  for (int type : {7, 1, 3}) {
    EventFromAnotherThread(type, 1);
    EXPECT_EQ(GetRelayOutputState(1), type == 7 ? 1 - action : action) << type;
    EventFromAnotherThread(type, 0);
    EXPECT_EQ(GetRelayOutputState(1), 1 - action) << type;
  }
  EventFromAnotherThread(1, 1);
  Pump();
  EXPECT_EQ(Text(IDC_RELAY2_ACTION).substr(19), " 频率上越限");
  EventFromAnotherThread(1, 0);
}

// Rows 8, 9 and 10 stand for the events 13, 11 and 14 their captions name.
TEST_F(RelaySettingDlgTest, LastRowsFollowTheirCaptionsEvents) {
  const uint32_t idle = 1 - uint32_t(m_Shipped.relay[1].actionType);
  const std::pair<int, int> rows[] = {{8, 13}, {9, 11}, {10, 14}};
  for (auto [row, event] : rows) {
    CParamMgr::GetInstance()->SetRelayParam(m_Shipped);
    SaveRows({row});
    for (int other : {11, 13, 14}) {
      EventFromAnotherThread(other, 1);
      EXPECT_EQ(GetRelayOutputState(1) != idle, other == event) << row << " " << other;
      EventFromAnotherThread(other, 0);
    }
    ClosePage();
  }
}

TEST_F(RelaySettingDlgTest, ARefusedPasswordStoresNothing) {
  m_Login.result = kIdCancel;
  const std::string before = ConfigText();
  SaveRows({0});
  EXPECT_EQ(m_Login.prompts, 1);
  EXPECT_TRUE(SaveEnabled());
  EXPECT_EQ(ConfigText(), before);
}

// Keys from a fresh page: the open and highlighted tab, the focus level and the current node.
TEST_F(RelaySettingDlgTest, KeysMoveAsTheTableSays) {
  struct Case {
    const char* keys;
    int open, high, level, node;
  };
  const int start = CRelaySettingDlg::kStartNode, save = CRelaySettingDlg::kSaveNode;
  const Case cases[] = {
      {"L", 0, 1, 0, start},         {"LL", 0, 0, 0, start},      {"R", 0, 1, 0, start},
      {"DUO", 0, 0, 0, start},  // the status tab is never entered
      {"ROD", 1, 1, 1, 0},           {"RODR", 1, 1, 1, 1},        {"RODRU", 1, 1, 0, 1},
      {"RODRUD", 1, 1, 1, 1},  // Down enters the row the last Up left from
      {"RODL", 1, 1, 1, 0},          {"RODDDDDD", 1, 1, 1, 10},   {"RODDDDDDD", 1, 1, 1, save},
      {"RODDDDDDDD", 1, 1, 1, save}, {"RODDDDDDDU", 1, 1, 1, 10}, {"RODDDDDDR", 1, 1, 1, 10},
      {"RODRDDDD", 1, 1, 1, 9},      {"RODRDDDDR", 1, 1, 1, 10},  {"RODRDDDDD", 1, 1, 1, save},
      {"RODDU", 1, 1, 1, 0},         {"RODDUU", 1, 1, 0, 0},      {"RODRUL", 1, 0, 0, 1},
  };
  for (const Case& c : cases) {
    OpenPage();
    m_Page->OnSetKeyFocus();
    Keys(c.keys);
    EXPECT_EQ(m_Page->GetOpenTab(), c.open) << c.keys;
    EXPECT_EQ(m_Page->GetHighlightedTab(), c.high) << c.keys;
    EXPECT_EQ(m_Page->GetFocusLevel(), c.level) << c.keys;
    EXPECT_EQ(m_Page->GetCurrentNode(), c.node) << c.keys;
    ClosePage();
  }
}

TEST_F(RelaySettingDlgTest, OkTogglesARowAndLeavingRestoresIt) {
  OpenPage();
  m_Page->OnSetKeyFocus();
  Keys("RODO");
  EXPECT_TRUE(static_cast<CButton*>(Item(IDC_STEADY_ROW_FIRST))->GetCheck());
  EXPECT_TRUE(SaveEnabled());
  EXPECT_EQ(m_Page->GetEditState(), 0);
  Keys("O");
  EXPECT_FALSE(SaveEnabled());
  Keys("RO");
  ASSERT_TRUE(m_Page->IsModified());
  m_Page->OnKillKeyFocus();
  EXPECT_FALSE(static_cast<CButton*>(Item(IDC_STEADY_ROW_FIRST + 1))->GetCheck());
  EXPECT_EQ(m_Page->Rows().Current(1), 0);
  EXPECT_FALSE(SaveEnabled());
  EXPECT_FALSE(m_Page->HasKeyFocus());
}

// The page's listener goes with its window: changes after that reach nothing.
TEST_F(RelaySettingDlgTest, DestroyedPageHearsNothing) {
  OpenPage();
  ClosePage();
  EXPECT_EQ(CRelayManager::GetInstance()->SetOutput(1, 0), 1);
  board::Inputs().SetInput(0, true);
  EXPECT_EQ(CRelayManager::GetInstance()->SetOutput(1, 1), 1);
}

TEST_F(RelaySettingDlgTest, PixelsOfLinesOutlineLabelAndFocusFrame) {
  OpenPage();
  m_Page->OnSetKeyFocus();
  ExpectPixels(*m_Page, {{10, 99, Rgb(68, 80, 90)},
                         {10, 100, Rgb(31, 38, 45)},
                         {10, 414, Rgb(12, 14, 16)},
                         {524, 415, Rgb(100, 100, 100)},
                         {10, 400, kSettingsFill},
                         {10, 401, kSettingsFill},
                         {26, 250, kSettingsFill},  // no outline on the status tab
                         {104, 50, kFrameBlue}});   // around the first tab
  Keys("ROD");
  ExpectPixels(*m_Page, {{26, 250, kOutline},
                         {496, 250, kOutline},
                         {300, 339, kOutline},
                         {300, 154, kOutline},
                         {60, 154, kOutline, false},  // the label cuts the top edge
                         {64, 180, kFrameBlue},       // around row 0
                         {104, 50, kFrameBlue, false}});
}

TEST_F(RelaySettingDlgTest, LooksOfTheTwoTabs) {
  OpenPage();
  m_Page->OnSetKeyFocus();
  const Rect page{0, 0, 525, 480};
  Screen();
  // The action lines carry the time of the reset: the golden image hides them.
  Item(IDC_RELAY1_ACTION)->SetWindowText("2026-01-01 00:00:00 程序启动打开!");
  Item(IDC_RELAY2_ACTION)->SetWindowText("2026-01-01 00:00:00 程序启动打开!");
  ExpectMatchesGolden(Crop(Screen(), page), "relay_setting_status");
  Keys("RODO");
  ExpectMatchesGolden(Crop(Screen(), page), "relay_setting_association");
}

}  // namespace
