// The wiring page and its diagram dialog: choosing a mode by keys or taps, the password,
// what is applied, stored, posted and sent to the DSP, remote changes and stored modes the page
// does not offer.
#include "screens/settings/wire_conn_type.h"

#include <gtest/gtest.h>

#include <thread>

#include "board/panel.h"
#include "golden_image.h"
#include "foundation/param_mgr.h"
#include "foundation/param_setter.h"
#include "settings_page_fixture.h"

namespace settingstest {
namespace {

using gui::Rect;

constexpr int kWye3 = 0, kDelta3 = 1, kWye4 = 2;  // the page's pictures

class WiringPageTest : public SettingsPageTest {
 protected:
  CWireConnType& Open() {
    return SettingsPageTest::Open<CWireConnType>([this](CWireConnType& p) { p.SetMainWnd(MainWnd()); });
  }
  void TapPicture(CWireConnType& page, int picture) {
    TapAt(Centre(page.Picture(picture).GetWindowRect()));
    Pump();
  }
  static bool Shown(const CShowWireConnPicDlg* d) { return d && d->IsShown(); }
  static std::string Lamps() {
    std::string bits;
    for (uint32_t lamp = 0; lamp < 6; ++lamp) bits += board::Lamps().Line(8 + lamp) ? '1' : '0';
    return bits;
  }
  // Three-phase three-wire wye with a line voltage of 100 V, as stored.
  void StartThreeWireWye() {
    StoreWiring(3, 1);
    SYSPARAM sys = Sys();
    sys.StandVol = 100.0;
    CParamMgr::GetInstance()->SetSysParam(sys);
    m_Hub.Take();
  }
};

TEST_F(WiringPageTest, KeysAndPasswordApplyThreePhaseFourWireWye) {
  StartThreeWireWye();
  CWireConnType& page = Open();
  EXPECT_EQ(page.GetOpenTab(), 0);
  EXPECT_EQ(page.Picture(kWye3).GetState(), CStatePictureCtrl::kActive);
  EXPECT_EQ(page.GetWiringText(), "当前接线方式:三相三线制-星形接法");
  // Up to the tab row, over to the four-wire tab, open it, down to its picture.
  ReleaseKeys(page, {KEY_UP, KEY_RIGHT, KEY_OK});
  EXPECT_FALSE(page.IsFocusInBody());
  EXPECT_EQ(page.GetOpenTab(), 1);
  EXPECT_EQ(page.GetTabState(0), 1);
  EXPECT_EQ(page.GetTabState(1), 4);
  EXPECT_TRUE(page.Picture(kWye4).IsShown());
  EXPECT_FALSE(page.Picture(kWye3).IsShown());
  ReleaseKeys(page, {KEY_DOWN, KEY_LEFT, KEY_RIGHT});
  EXPECT_EQ(page.Picture(kWye4).GetState(), CStatePictureCtrl::kActive);
  EXPECT_EQ(page.GetPictureCursor(), 0);
  ReleaseKey(page, KEY_OK);
  CShowWireConnPicDlg* diagram = page.GetDiagram();
  ASSERT_TRUE(Shown(diagram));
  EXPECT_EQ(diagram->GetPictureIndex(), 7);
  EXPECT_EQ(diagram->GetText(), "三相四线星形接法    请严格按照下图接线方式接线");
  EXPECT_TRUE(diagram->IsPictureLoaded(7));
  EXPECT_EQ(page.GetEditState(), 1);

  AnswerPassword();
  ReleaseKeys(page, {KEY_RIGHT, KEY_OK});
  EXPECT_EQ(KeyboardsOpened(), 1);
  EXPECT_FALSE(Shown(diagram));
  EXPECT_EQ(page.GetEditState(), 0);
  EXPECT_EQ(page.GetAppliedWiring(), (WiringMode{4, 1}));
  EXPECT_EQ(IniValue("Dsp", "ConnectType"), "50");  // 0x32
  EXPECT_EQ(IniValue("WireConnectType", "Category"), "4");
  EXPECT_EQ(IniValue("WireConnectType", "SubConnectType"), "1");
  EXPECT_EQ(IniValue("WireConnectType", "PhyConnect"), "0");
  // 100 / 1.732 in single precision (numpy.float32(100) / numpy.float32(1.732)).
  const float phase = 57.73672103881836f;
  EXPECT_EQ(m_Hub.Take(), (std::vector<HubPost>{{MSGID_WIRING_CHANGED, 'N', 4},
                                                {MSGID_STANDVOL, 'V', phase},
                                                {MSGID_PARAM_APPLIED, 'V', 0},
                                                {MSGID_SETTINGS_SAVED, 'N', 3}}));
  EXPECT_EQ(m_Dsp.Codes(), (std::vector<uint32_t>{0x32}));
  EXPECT_EQ(Lamps(), "100000");
  EXPECT_EQ(page.GetWiringText(), "当前接线方式:三相四线制-星形接法");
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(WiringPageTest, TapOnTheDeltaPictureAppliesThreeWireDelta) {
  CWireConnType& page = Open();  // shipped: four-wire wye
  EXPECT_EQ(page.GetOpenTab(), 1);
  ReleaseKeys(page, {KEY_UP, KEY_LEFT, KEY_OK});
  TapPicture(page, kDelta3);
  ASSERT_TRUE(Shown(page.GetDiagram()));
  EXPECT_EQ(page.GetPictureCursor(), 1);
  // The name keeps its two trailing blanks before the request's two leading ones.
  EXPECT_EQ(page.GetDiagram()->GetText(), "三相三线三角形接法    请严格按照下图接线方式接线");
  AnswerPassword();
  ReleaseKeys(page, {KEY_RIGHT, KEY_OK});
  EXPECT_EQ(page.GetAppliedWiring(), (WiringMode{3, 3}));
  EXPECT_EQ(IniValue("Dsp", "ConnectType"), "35");  // 0x23
  EXPECT_EQ(IniValue("WireConnectType", "PhyConnect"), "1");
  EXPECT_EQ(m_Dsp.Codes(), (std::vector<uint32_t>{0x23}));
  const std::vector<HubPost> posts = m_Hub.Take();
  ASSERT_EQ(posts.size(), 4u);
  EXPECT_EQ(posts[0], (HubPost{MSGID_WIRING_CHANGED, 'N', 3}));
  EXPECT_EQ(posts[3], (HubPost{MSGID_SETTINGS_SAVED, 'N', 3}));
  EXPECT_EQ(page.GetWiringText(), "当前接线方式:三相三线制-三角形接法");
}

TEST_F(WiringPageTest, TheAppliedModeShowsItsDiagramWithoutConfirm) {
  StoreWiring(3, 3);
  CWireConnType& page = Open();
  EXPECT_EQ(page.GetPictureCursor(), 1);
  EXPECT_EQ(page.Picture(kDelta3).GetState(), CStatePictureCtrl::kActive);
  AnswerPassword();
  ReleaseKey(page, KEY_OK);
  CShowWireConnPicDlg* diagram = page.GetDiagram();
  ASSERT_TRUE(Shown(diagram));
  EXPECT_EQ(diagram->GetPictureIndex(), 5);
  EXPECT_FALSE(diagram->GetDlgItem(IDC_WIRE_PIC_CONFIRM)->IsWindowEnabled());
  ReleaseKey(page, KEY_BACK);  // cancel while choosing: the diagram closes
  EXPECT_FALSE(Shown(diagram));
  EXPECT_EQ(page.GetEditState(), 0);
  ReleaseKeys(page, {KEY_OK, KEY_RIGHT, KEY_OK});  // OK on the disabled confirm button
  EXPECT_EQ(KeyboardsOpened(), 0);
  EXPECT_TRUE(Shown(diagram));
  EXPECT_TRUE(m_Hub.Take().empty());
  EXPECT_TRUE(m_Dsp.Codes().empty());
}

TEST_F(WiringPageTest, DiagramKeysMoveBetweenItsButtonsAndCancelHidesIt) {
  CWireConnType& page = Open();
  ReleaseKey(page, KEY_OK);
  CShowWireConnPicDlg* diagram = page.GetDiagram();
  ASSERT_TRUE(Shown(diagram));
  EXPECT_EQ(diagram->GetFocusCell(), CShowWireConnPicDlg::kCancelCell);
  ReleaseKeys(page, {KEY_RIGHT, KEY_RIGHT, KEY_UP, KEY_DOWN});
  EXPECT_EQ(diagram->GetFocusCell(), CShowWireConnPicDlg::kCancelCell);
  ReleaseKey(page, KEY_OK);  // OK on the cancel button
  EXPECT_FALSE(Shown(diagram));
  ReleaseKey(page, KEY_OK);  // the same picture again: the kept dialog comes back
  EXPECT_EQ(page.GetDiagram(), diagram);
  EXPECT_TRUE(Shown(diagram));
  diagram->ShowPicture0();
  EXPECT_EQ(diagram->GetText(), "一相两线带中线接法   请严格按照下图接线方式接线");
}

TEST_F(WiringPageTest, ARefusedPasswordAppliesNothingAndKeepsTheDiagram) {
  StartThreeWireWye();
  CWireConnType& page = Open();
  ReleaseKeys(page, {KEY_UP, KEY_RIGHT, KEY_OK, KEY_DOWN, KEY_OK});
  AnswerPassword("654321");
  int editStateAtPrompt = -1;  // the keep-editing message comes before the prompt
  m_OnKeyboard = [&] { editStateAtPrompt = page.GetEditState(); };
  ReleaseKeys(page, {KEY_RIGHT, KEY_OK});
  EXPECT_EQ(KeyboardsOpened(), 1);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"密码输入错误"}));
  EXPECT_TRUE(Shown(page.GetDiagram()));
  EXPECT_EQ(editStateAtPrompt, 1);
  EXPECT_EQ(page.GetAppliedWiring(), (WiringMode{3, 1}));
  EXPECT_TRUE(m_Hub.Take().empty());
  EXPECT_EQ(IniValue("WireConnectType", "Category"), "3");
}

TEST_F(WiringPageTest, ARemoteWiringChangeClosesTheDiagramAndReloads) {
  CWireConnType& page = Open();
  ReleaseKey(page, KEY_OK);
  ASSERT_TRUE(Shown(page.GetDiagram()));
  std::thread remote([] { EXPECT_EQ(CParamSetter().SetWiringCode(33), 1); });
  remote.join();
  EXPECT_TRUE(Shown(page.GetDiagram()));  // nothing touched the page from the other thread
  Pump();
  EXPECT_FALSE(Shown(page.GetDiagram()));
  EXPECT_EQ(page.GetAppliedWiring(), (WiringMode{3, 3}));
  EXPECT_EQ(page.GetOpenTab(), 0);
  EXPECT_EQ(page.Picture(kDelta3).GetState(), CStatePictureCtrl::kActive);
  EXPECT_EQ(page.GetWiringText(), "当前接线方式:三相三线制-三角形接法");
}

TEST_F(WiringPageTest, AFailedSaveIsShownButTheModeStaysApplied) {
  StartThreeWireWye();
  CWireConnType& page = Open();
  ReleaseKeys(page, {KEY_UP, KEY_RIGHT, KEY_OK, KEY_DOWN, KEY_OK, KEY_RIGHT});
  AnswerPassword();
  RefuseWrites();
  ReleaseKey(page, KEY_OK);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"保存配置信息失败!"}));
  EXPECT_EQ(page.GetAppliedWiring(), (WiringMode{4, 1}));
  EXPECT_EQ(m_Dsp.Codes(), (std::vector<uint32_t>{0x32}));
  EXPECT_EQ(m_Hub.Take().back(), (HubPost{MSGID_SETTINGS_SAVED, 'N', 3}));
}

// Stored modes the page does not offer: the tab of the category (else tab 0 with no tab
// selected), no picture chosen, every confirmation possible, the mode named in the line.
TEST_F(WiringPageTest, StoredModesThePageDoesNotOffer) {
  struct Case {
    WiringMode stored;
    int tab;
    int tabStates[2];
    const char* line;
    int picture;
  } cases[] = {
      {{1, 1}, 0, {1, 1}, "当前接线方式:一相两线制-带中线接法", kWye3},
      {{4, 3}, 1, {1, 4}, "当前接线方式:三相四线制-1/2-element接法", kWye4},
      {{2, 3}, 0, {1, 1}, "当前接线方式:2-3", kDelta3},
  };
  for (const Case& c : cases) {
    StoreWiring(c.stored.category, c.stored.subType);
    CWireConnType& page = Open();
    EXPECT_EQ(page.GetOpenTab(), c.tab) << c.line;
    EXPECT_EQ(page.GetTabState(0), c.tabStates[0]) << c.line;
    EXPECT_EQ(page.GetTabState(1), c.tabStates[1]) << c.line;
    for (int p = 0; p < CWireConnType::kPictureCount; ++p)
      EXPECT_EQ(page.Picture(p).GetState(), CStatePictureCtrl::kNormal) << c.line << " picture " << p;
    EXPECT_EQ(page.GetWiringText(), c.line);
    TapPicture(page, c.picture);
    ASSERT_TRUE(Shown(page.GetDiagram())) << c.line;
    EXPECT_TRUE(page.GetDiagram()->GetDlgItem(IDC_WIRE_PIC_CONFIRM)->IsWindowEnabled()) << c.line;
    page.DestroyWindow();
  }
}

TEST_F(WiringPageTest, LooksOfThePageAndTheDiagram) {
  StartThreeWireWye();
  CWireConnType& page = Open();
  ExpectMatchesGolden(Snapshot(page), "wiring_page_wye");
  ReleaseKeys(page, {KEY_RIGHT});
  ReleaseKey(page, KEY_OK);
  ASSERT_TRUE(Shown(page.GetDiagram()));
  ExpectMatchesGolden(Snapshot(page), "wiring_diagram_delta");
}

}  // namespace
}  // namespace settingstest
