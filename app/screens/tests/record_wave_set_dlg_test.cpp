// The recording settings page on the shipped configuration: layout, keys, saving behind the
// password, the manual start with the recorder's state, leaving the page, and its drawing.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "shell/box_ports.h"
#include "foundation/conversions.h"
#include "golden_image.h"
#include "foundation/message_hub.h"
#include "foundation/param_mgr.h"
#include "screens/settings/record_wave_set_dlg.h"
#include "recording/wave_recorder.h"
#include "settings_page_fixture.h"

namespace {

using namespace gui;

constexpr Color kFrameBlue = Rgb(0, 80, 255);
const Rect kTabRects[3] = {{60, 32, 175, 70}, {205, 32, 320, 70}, {350, 32, 465, 70}};

class RecordWaveSetDlgTest : public settingstest::TabPageTest<CRecordWaveSetDlg> {
 protected:
  void SetUp() override {
    TabPageTest::SetUp();
    CParamMgr::GetInstance()->GetTouchWaveParam(&m_Touch);
  }
  CButton* Box(int id) { return static_cast<CButton*>(Item(id)); }
  bool Checked(int id) { return Box(id)->GetCheck() == BST_CHECKED; }
  bool SaveEnabled() { return Item(IDC_SAVE_SETTINGS)->IsWindowEnabled(); }
  // Pixels of the status line's text colour.
  int StatusTextPixels() {
    const CBitmap& frame = Screen();
    int count = 0;
    for (int y = 420; y < 440; ++y)
      for (int x = 50; x < 380; ++x)
        if (frame.GetPixel(x, y).r > 150) ++count;
    return count;
  }

  TOUCHWAVEPARAM m_Touch{};  // as shipped
};

TEST_F(RecordWaveSetDlgTest, BuildsTheManualTabFirst) {
  OpenPage();
  EXPECT_EQ(m_Page->GetOpenTab(), CRecordWaveSetDlg::kManualTab);
  EXPECT_EQ(m_Page->GetHighlightedTab(), 0);
  EXPECT_EQ(m_Page->GetFocusLevel(), 0);
  EXPECT_FALSE(m_Page->HasKeyFocus());
  EXPECT_EQ(Item(IDC_MANUAL_RECORD)->GetRectInParent(), (Rect{200, 227, 350, 272}));
  EXPECT_EQ(Item(IDC_SAVE_SETTINGS)->GetRectInParent(), (Rect{380, 420, 480, 450}));
  EXPECT_EQ(Item(IDC_TOUCH_ENABLE)->GetRectInParent(), (Rect{25, 110, 125, 130}));
  EXPECT_EQ(Item(IDC_DI_ENABLE)->GetRectInParent(), (Rect{25, 110, 125, 130}));
  EXPECT_TRUE(Item(IDC_MANUAL_RECORD)->IsShown());
  EXPECT_FALSE(Item(IDC_SAVE_SETTINGS)->IsShown());
  EXPECT_FALSE(SaveEnabled());
  // Row n: column n mod 2 at x 60 or 295, line n div 2 at y 145 + 32 x line, 175 x 15.
  for (int row = 0; row < kTouchTriggerRows; ++row) {
    CWnd* box = Item(IDC_TOUCH_ROW_FIRST + row);
    ASSERT_NE(box, nullptr) << row;
    const int x = row % 2 ? 295 : 60, y = 145 + 32 * (row / 2);
    EXPECT_EQ(box->GetRectInParent(), (Rect{x, y, x + 175, y + 15})) << row;
    EXPECT_EQ(box->GetWindowText(), g_TouchTriggerNames[row]);
    EXPECT_EQ(box->GetStyle() & BS_TYPEMASK, BS_AUTOCHECKBOX);
    EXPECT_FALSE(box->IsShown());
  }
  for (int row = 0; row < kDiTriggerRows; ++row) {
    CWnd* box = Item(IDC_DI_ROW_FIRST + row);
    ASSERT_NE(box, nullptr) << row;
    EXPECT_EQ(box->GetWindowText(), g_DiTriggerNames[row]);
    EXPECT_EQ(box->GetRectInParent().top, 145 + 32 * (row / 2));
  }
  EXPECT_EQ(std::string(g_TouchTriggerNames[8]), "电压总畸变越限");
  EXPECT_EQ(std::string(g_DiTriggerNames[3]), "开入2下降沿时");
  EXPECT_EQ(sizeof(g_TouchTriggerNames[0]), 260u);
  EXPECT_EQ(m_Page->GetRecorderText(), "可进行手动录波");
}

// Each row: keys from a fresh page, then the open and highlighted tab, the focus level and the
// control inside the focus frame (-1: a tab).
TEST_F(RecordWaveSetDlgTest, KeysMoveAsTheTablesSay) {
  struct Case {
    const char* keys;
    int open, high, level, focused;
  };
  const Case cases[] = {
      {"L", 0, 2, 0, -1},   // Left wraps to the third tab
      {"LR", 0, 0, 0, -1},  // Right wraps back
      {"RRR", 0, 0, 0, -1},
      {"RD", 0, 1, 1, IDC_MANUAL_RECORD},    // Down enters the open tab, not the highlighted
      {"DLRD", 0, 0, 1, IDC_MANUAL_RECORD},  // nothing moves on the manual tab
      {"DU", 0, 0, 0, -1},
      {"ROD", 1, 1, 1, IDC_TOUCH_ENABLE},    // the trigger tab is entered at its box
      {"RODD", 1, 1, 1, IDC_SAVE_SETTINGS},  // triggers off: Down goes to save
      {"RODDU", 1, 1, 1, IDC_TOUCH_ENABLE},  // and Up back to the box
      {"RODDUU", 1, 1, 0, -1},
      {"RODODR", 1, 1, 1, IDC_TOUCH_ROW_FIRST + 1},  // switched on: the rows take the keys
      {"RODODRDDD", 1, 1, 1, IDC_TOUCH_ROW_FIRST + 7},
      {"RODODRDDDD", 1, 1, 1, IDC_SAVE_SETTINGS},
      {"RODODDDDDL", 1, 1, 1, IDC_TOUCH_ROW_FIRST + 8},  // row 8 has no left neighbour
      {"RODODDDDDR", 1, 1, 1, IDC_SAVE_SETTINGS},
      {"RODODDUU", 1, 1, 1, IDC_TOUCH_ENABLE},
      {"RODODDUUU", 1, 1, 0, -1},
      {"LOD", 2, 2, 1, IDC_DI_ENABLE},
      {"LODODDDD", 2, 2, 1, IDC_SAVE_SETTINGS},
      {"LODODR", 2, 2, 1, IDC_DI_ROW_FIRST + 1},
      {"LODODRDR", 2, 2, 1, IDC_DI_ROW_FIRST + 3},
      {"LODODRDRU", 2, 2, 1, IDC_DI_ROW_FIRST + 1},
      {"ROLD", 1, 0, 1, IDC_TOUCH_ENABLE},  // highlight moved without OK
  };
  for (const Case& c : cases) {
    OpenPage();
    m_Page->OnSetKeyFocus();
    Keys(c.keys);
    EXPECT_EQ(m_Page->GetOpenTab(), c.open) << c.keys;
    EXPECT_EQ(m_Page->GetHighlightedTab(), c.high) << c.keys;
    EXPECT_EQ(m_Page->GetFocusLevel(), c.level) << c.keys;
    if (c.focused < 0) EXPECT_EQ(m_Page->GetFocusRect(), kTabRects[c.high]) << c.keys;
    else EXPECT_EQ(FocusedId(), c.focused) << c.keys;
    m_Page->OnKillKeyFocus();
    ClosePage();
  }
}

TEST_F(RecordWaveSetDlgTest, EnableBoxGovernsTheRows) {
  OpenPage();
  m_Page->OnSetKeyFocus();
  Keys("ROD");
  ASSERT_FALSE(Checked(IDC_TOUCH_ENABLE));
  EXPECT_FALSE(Item(IDC_TOUCH_ROW_FIRST)->IsWindowEnabled());
  Keys("O");
  EXPECT_TRUE(Checked(IDC_TOUCH_ENABLE));
  EXPECT_TRUE(Item(IDC_TOUCH_ROW_FIRST + 8)->IsWindowEnabled());
  EXPECT_TRUE(SaveEnabled());
  Keys("DO");
  EXPECT_TRUE(Checked(IDC_TOUCH_ROW_FIRST));
  // Leaving discards the changes but keeps the focus on row 0, now disabled: OK does nothing.
  m_Page->OnKillKeyFocus();
  m_Page->OnSetKeyFocus();
  ASSERT_EQ(FocusedId(), IDC_TOUCH_ROW_FIRST);
  EXPECT_FALSE(Item(IDC_TOUCH_ROW_FIRST)->IsWindowEnabled());
  Keys("O");
  EXPECT_FALSE(Checked(IDC_TOUCH_ROW_FIRST));
  EXPECT_EQ(m_Page->TouchTab().Rows().Current(0), 0);
  EXPECT_FALSE(SaveEnabled());
  Keys("D");
  EXPECT_EQ(FocusedId(), IDC_SAVE_SETTINGS);
  Keys("U");
  EXPECT_EQ(FocusedId(), IDC_TOUCH_ENABLE);
}

TEST_F(RecordWaveSetDlgTest, ToggleingARowAndBackDisablesSaveAgain) {
  OpenPage();
  Keys("RODOD");  // box on, row 0
  ASSERT_TRUE(SaveEnabled());
  Keys("UO");  // box off again: nothing differs
  EXPECT_FALSE(SaveEnabled());
  Keys("ODO");  // row 0 on
  EXPECT_TRUE(SaveEnabled());
  Keys("O");  // row 0 off: only the box differs
  Keys("UO");
  EXPECT_FALSE(SaveEnabled());
  EXPECT_FALSE(m_Page->IsModified());
}

// DI tab: box 1485 with rows 0 and 3 saved behind the password.
TEST_F(RecordWaveSetDlgTest, SavesTheDiTab) {
  OpenPage();
  Keys("LODOD");  // box on, row 0
  Keys("ORDO");   // row 0 on, row 3 on
  ASSERT_TRUE(Checked(IDC_DI_ROW_FIRST + 3));
  Keys("D");
  ASSERT_EQ(FocusedId(), IDC_SAVE_SETTINGS);
  Keys("O");
  EXPECT_EQ(m_Login.prompts, 1);
  EXPECT_FALSE(SaveEnabled());
  RELAYWAVEPARAM stored{};
  CParamMgr::GetInstance()->GetRelayWaveParam(&stored);
  EXPECT_EQ(stored.RelayEnable, 1);
  EXPECT_EQ((std::vector<int32_t>(stored.RelayEventId, stored.RelayEventId + 4)), (std::vector<int32_t>{1, 0, 0, 1}));
  const std::string text = ConfigText();
  EXPECT_NE(text.find("RelayEnable=1\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("RelayEventId=1,0,0,1\r\n"), std::string::npos);
  EXPECT_EQ(m_Page->DiTab().StoredEnable(), 1);
  EXPECT_FALSE(m_Page->IsModified());
}

// Trigger tab saved with box 1019 cleared: the row flags are kept; positions 9-12 keep the
// store's values.
TEST_F(RecordWaveSetDlgTest, TriggerTabKeepsItsRowsWhenSwitchedOff) {
  TOUCHWAVEPARAM held = m_Touch;
  held.TouchEventId[10] = 7;
  CParamMgr::GetInstance()->SetTouchWaveParam(held);
  OpenPage();
  Keys("RODODO");  // box on, row 0 on
  Keys("DDDDO");   // rows 2, 4, 6, 8: row 8 on
  Keys("UUUUUO");  // back to the box: off
  ASSERT_FALSE(Checked(IDC_TOUCH_ENABLE));
  Keys("DO");  // save
  EXPECT_EQ(m_Login.prompts, 1);
  TOUCHWAVEPARAM stored{};
  CParamMgr::GetInstance()->GetTouchWaveParam(&stored);
  EXPECT_EQ(stored.TouchEnable, 0);
  EXPECT_EQ(stored.TouchEventId[0], 1);
  EXPECT_EQ(stored.TouchEventId[8], 1);
  EXPECT_EQ(stored.TouchEventId[10], 7);
  EXPECT_NE(ConfigText().find("TouchEventId=1,0,0,0,0,0,0,0,1\r\n"), std::string::npos);
}

TEST_F(RecordWaveSetDlgTest, ARefusedPasswordStoresNothing) {
  m_Login.result = kIdCancel;
  OpenPage();
  Keys("RODODDO");
  const std::string before = ConfigText();
  Keys("DDDDDO");
  ASSERT_EQ(FocusedId(), IDC_SAVE_SETTINGS);
  EXPECT_EQ(m_Login.prompts, 1);
  EXPECT_TRUE(SaveEnabled());
  EXPECT_TRUE(m_Page->IsModified());
  EXPECT_EQ(ConfigText(), before);
  TOUCHWAVEPARAM stored{};
  CParamMgr::GetInstance()->GetTouchWaveParam(&stored);
  EXPECT_EQ(stored.TouchEnable, m_Touch.TouchEnable);
}

TEST_F(RecordWaveSetDlgTest, AFailedStoreShowsTheErrorBox) {
  RefuseWrites();
  OpenPage();
  Answer("");  // boxes noted and closed
  Keys("RODODO");
  Keys("DDDDDDDDO");
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"保存配置信息失败!"});
  EXPECT_FALSE(SaveEnabled());
  EXPECT_FALSE(m_Page->IsModified());  // the page's stored flags hold the new values
}

// The settings password typed on the program's on-screen keyboard in its modal loop.
TEST_F(RecordWaveSetDlgTest, SavesBehindThePasswordTypedOnTheKeyboard) {
  InstallBoxPorts(MainWnd());  // the program's keyboard again
  OpenPage();
  Keys("LODODDD");  // DI box on, then the save button
  ASSERT_EQ(FocusedId(), IDC_SAVE_SETTINGS);
  AnswerPassword();
  Keys("O");
  EXPECT_EQ(KeyboardsOpened(), 1);
  RELAYWAVEPARAM stored{};
  CParamMgr::GetInstance()->GetRelayWaveParam(&stored);
  EXPECT_EQ(stored.RelayEnable, 1);
  EXPECT_FALSE(SaveEnabled());
}

class ManualRecordTest : public RecordWaveSetDlgTest {
 protected:
  void SetUp() override {
    RecordWaveSetDlgTest::SetUp();
    std::filesystem::create_directories(DevicePath() + "Storage Card");
    ASSERT_EQ(CWaveRecorder::GetInstance().Init(WAVECALIBPARAM{{1, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0}}), 1);
  }
  void TearDown() override {
    CWaveRecorder::GetInstance().Release();
    RecordWaveSetDlgTest::TearDown();
  }
};

TEST_F(ManualRecordTest, StartsBehindThePasswordAndFollowsTheRecorder) {
  OpenPage();
  Keys("DO");
  EXPECT_EQ(m_Login.prompts, 1);
  EXPECT_EQ(CWaveRecorder::GetInstance().GetState(), CWaveRecorder::kRecording);
  EXPECT_EQ(m_Page->GetRecorderText(), "录波中,请等待");
  EXPECT_FALSE(Item(IDC_MANUAL_RECORD)->IsWindowEnabled());
  Keys("O");  // disabled: no prompt
  EXPECT_EQ(m_Login.prompts, 1);
  // The end of a recording arrives in another thread; the page changes in the UI thread.
  std::thread([] { CWaveRecorder::GetInstance().FinishRecord(); }).join();
  EXPECT_EQ(m_Page->GetRecorderText(), "录波中,请等待");
  Pump();
  EXPECT_EQ(m_Page->GetRecorderText(), "可进行手动录波");
  EXPECT_TRUE(Item(IDC_MANUAL_RECORD)->IsWindowEnabled());
}

TEST_F(ManualRecordTest, ARefusedPasswordStartsNothing) {
  m_Login.result = kIdCancel;
  OpenPage();
  Keys("DO");
  EXPECT_EQ(m_Login.prompts, 1);
  EXPECT_NE(CWaveRecorder::GetInstance().GetState(), CWaveRecorder::kRecording);
}

TEST_F(ManualRecordTest, OpenedDuringARecordingShowsTheRecordingLook) {
  CWaveRecorder::GetInstance().StartRecord(CRecordWaveSetDlg::kManualLength);
  OpenPage();
  EXPECT_EQ(m_Page->GetRecorderText(), "录波中,请等待");
  EXPECT_FALSE(Item(IDC_MANUAL_RECORD)->IsWindowEnabled());
  Keys("DO");
  EXPECT_EQ(m_Login.prompts, 0);
  CWaveRecorder::GetInstance().FinishRecord();
}

// Leaving from a modified trigger tab discards both trigger tabs' changes; leaving from an
// unmodified one keeps the other tab's.
TEST_F(RecordWaveSetDlgTest, LeavingDiscardsUnsavedChanges) {
  OpenPage();
  m_Page->OnSetKeyFocus();
  Keys("LODOUU");  // DI box on
  Keys("LODO");    // trigger box on, still open
  ASSERT_TRUE(Checked(IDC_TOUCH_ENABLE));
  m_Page->OnKillKeyFocus();
  Pump();
  EXPECT_FALSE(Checked(IDC_TOUCH_ENABLE));
  EXPECT_FALSE(Checked(IDC_DI_ENABLE));
  EXPECT_FALSE(Item(IDC_DI_ROW_FIRST)->IsWindowEnabled());
  EXPECT_FALSE(SaveEnabled());
  EXPECT_FALSE(m_Page->HasKeyFocus());
  EXPECT_EQ(m_Page->GetFocusLevel(), 1);  // kept for the next visit

  m_Page->OnSetKeyFocus();
  Keys("URODOU");  // DI tab: box on, back to the tab row
  Keys("LO");      // the trigger tab open, untouched
  ASSERT_EQ(m_Page->GetOpenTab(), CRecordWaveSetDlg::kTouchTab);
  ASSERT_TRUE(Checked(IDC_DI_ENABLE));
  ASSERT_FALSE(m_Page->IsModified());
  m_Page->OnKillKeyFocus();
  EXPECT_TRUE(Checked(IDC_DI_ENABLE));
}

// Leaving with the DI tab open: the first repaint leaves its status text out, the next ones
// draw it.
TEST_F(RecordWaveSetDlgTest, DiStatusSkipsOneRepaintAfterTheKeysLeft) {
  OpenPage();
  m_Page->OnSetKeyFocus();
  Keys("LOD");
  EXPECT_GT(StatusTextPixels(), 50);
  m_Page->OnKillKeyFocus();
  EXPECT_EQ(StatusTextPixels(), 0);
  m_Page->Invalidate(false);
  EXPECT_GT(StatusTextPixels(), 50);
}

TEST_F(RecordWaveSetDlgTest, StatusLineFollowsTheTab) {
  OpenPage();
  m_Page->OnSetKeyFocus();
  EXPECT_GT(StatusTextPixels(), 50);  // the recorder's state, always
  Keys("RO");
  EXPECT_EQ(StatusTextPixels(), 0);  // trigger tab: only inside the tab
  Keys("D");
  const int off = StatusTextPixels();
  EXPECT_GT(off, 50);
  Keys("O");
  EXPECT_NE(StatusTextPixels(), off);  // "选择了触发录波" instead of "未选择触发录波"
}

TEST_F(RecordWaveSetDlgTest, PixelsOfLinesOutlineAndFocusFrame) {
  constexpr Color kGrey = Rgb(100, 100, 100);
  OpenPage();
  m_Page->OnSetKeyFocus();
  ExpectPixels(*m_Page, {{10, 0, Rgb(68, 80, 90)},
                         {10, 98, Rgb(52, 64, 75)},
                         {10, 99, Rgb(68, 80, 90)},
                         {10, 100, Rgb(31, 38, 45)},
                         {524, 400, Rgb(12, 14, 16)},
                         {0, 401, kGrey},
                         {10, 402, kSettingsFill},
                         {15, 250, kSettingsFill},  // no outline on the manual tab
                         // the frame around the first tab, grown by one pixel, two pixels wide
                         {59, 50, kFrameBlue},
                         {117, 31, kFrameBlue},
                         {175, 50, kFrameBlue}});
  Keys("ROD");
  ExpectPixels(*m_Page, {{15, 250, kGrey},
                         {504, 250, kGrey},
                         {250, 120, kGrey},
                         {250, 379, kGrey},
                         {15, 120, kGrey, false},  // rounded corner
                         {24, 120, kFrameBlue},    // around box 1019
                         {59, 50, kFrameBlue, false}});
  m_Page->OnKillKeyFocus();
  ExpectPixels(*m_Page, {{24, 120, kFrameBlue, false}});
}

TEST_F(RecordWaveSetDlgTest, LooksOfTheThreeTabs) {
  OpenPage();
  m_Page->OnSetKeyFocus();
  const Rect page{0, 0, 525, 480};
  ExpectMatchesGolden(Crop(Screen(), page), "record_wave_manual");
  Keys("RODOD");
  ExpectMatchesGolden(Crop(Screen(), page), "record_wave_trigger");
  Keys("UUROD");
  ExpectMatchesGolden(Crop(Screen(), page), "record_wave_di");
}

}  // namespace
