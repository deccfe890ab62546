// The measurement-point and limit settings page: moving over the tabs, editing by keys and by
// double tap, saving behind the password with what is stored, posted and sent to the DSP, the
// voltage level with its GB/T 14549-1993 limits, remote changes and failed stores.
#include "screens/settings/param_sec_dlg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "golden_image.h"
#include "foundation/param_mgr.h"
#include "foundation/param_setter.h"
#include "settings_page_fixture.h"

namespace settingstest {
namespace {

using Cell = CParamSecDlg::Cell;
constexpr Cell F(int n) { return {CParamSecDlg::kCellField, n}; }
constexpr Cell kLevel{CParamSecDlg::kCellLevel, 0};
constexpr Cell kZero{CParamSecDlg::kCellZero, 0};
constexpr Cell kSave{CParamSecDlg::kCellSave, 0};
constexpr Cell kTable{CParamSecDlg::kCellTable, 0};

// GB/T 14549-1993, table 2: allowed harmonic currents (A) at 35 kV and 250 MVA, orders 2 to 25.
constexpr float k35kVCurrents[24] = {15,   12,   7.7f, 12,   5.1f, 8.8f, 3.8f, 4.1f, 3.1f, 5.6f, 2.6f, 4.7f,
                                     2.2f, 2.5f, 1.9f, 3.6f, 1.7f, 3.2f, 1.5f, 1.8f, 1.4f, 2.7f, 1.3f, 2.5f};

class ParamSecPageTest : public SettingsPageTest {
 protected:
  CParamSecDlg& Open() {
    CParamSecDlg& page = SettingsPageTest::Open<CParamSecDlg>([this](CParamSecDlg& p) {
      p.Init(MainWnd());
      p.InitOnFirstShow();
    });
    page.OnSetKeyFocus();
    Pump();
    return page;
  }
  std::vector<HubPost> SavedPosts() { return m_Hub.Take(); }
  static gui::Point CentreOf(const gui::CWnd& w) { return Centre(w.GetWindowRect()); }
};

// ---- Keys ----

struct KeyCase {
  const char* what;
  std::vector<uint32_t> keys;
  int tabCursor;
  int openTab;
  bool inBody;
  Cell cell;
  int editState;
};

TEST_F(ParamSecPageTest, KeySequencesMoveOverTabsAndGrids) {
  constexpr uint32_t U = KEY_UP, D = KEY_DOWN, L = KEY_LEFT, R = KEY_RIGHT, K = KEY_OK;
  const KeyCase cases[] = {
      {"the page opens on its first field", {}, 0, 0, true, F(0), 0},
      {"the tab row wraps left without opening", {U, L}, 3, 0, false, F(0), 0},
      {"and right", {U, L, R}, 0, 0, false, F(0), 0},
      {"OK opens the tab under the cursor", {U, R, R, K}, 2, 2, false, F(0), 0},
      {"Up on the tab row does nothing", {U, U}, 0, 0, false, F(0), 0},
      {"tab 0: the level list goes down to Save", {D, D, D, D, D, D}, 0, 0, true, kSave, 0},
      {"and Up comes back to it", {D, D, D, D, D, D, U}, 0, 0, true, kLevel, 0},
      {"the zero-sequence list goes down to Save", {R, D, D, D, D, D}, 0, 0, true, kSave, 0},
      {"and Up comes back to it", {R, D, D, D, D, D, U}, 0, 0, true, kZero, 0},
      {"Left and Right switch the column", {D, R}, 0, 0, true, F(5), 0},
      {"OK starts editing a field", {K}, 0, 0, true, F(0), 1},
      {"tab 1: field 3 goes down to Save and back", {U, R, K, D, D, D, D, D, U}, 1, 1, true, F(3), 0},
      {"field 5 goes down to Save and back", {U, R, K, D, R, D, D, U}, 1, 1, true, F(5), 0},
      {"Right on field 2 does nothing", {U, R, K, D, D, D, R}, 1, 1, true, F(2), 0},
      {"Left on field 4 goes to field 0", {U, R, K, D, R, L}, 1, 1, true, F(0), 0},
      {"Up on field 4 goes to the tab row", {U, R, K, D, R, U}, 1, 1, false, F(4), 0},
      {"tab 2: Right on field 8 goes to field 0", {U, R, R, K, D, R, R}, 2, 2, true, F(0), 0},
      {"Up from Save goes to field 7 in column 1", {U, R, R, K, D, R, D, D, D, D, D, D, U}, 2, 2, true, F(7), 0},
      {"Up from Save goes to field 6 in column 0", {U, R, R, K, D, D, D, D, D, D, D, U}, 2, 2, true, F(6), 0},
      {"tab 3: Up in the first row leaves the table", {U, L, K, D, U}, 3, 3, false, kTable, 0},
      {"unless a cell is being edited", {U, L, K, D, K, U}, 3, 3, true, kTable, 1},
      {"Down from the last row goes to Save", {U, L, K, D, D, D, D, D, D, D, D, D}, 3, 3, true, kSave, 0},
  };
  for (const KeyCase& c : cases) {
    CParamSecDlg& page = Open();
    ReleaseKeys(page, c.keys);
    EXPECT_EQ(page.GetTabCursor(), c.tabCursor) << c.what;
    EXPECT_EQ(page.GetOpenTab(), c.openTab) << c.what;
    EXPECT_EQ(page.GetTabState(c.openTab), 4) << c.what;
    EXPECT_EQ(page.IsFocusInBody(), c.inBody) << c.what;
    EXPECT_EQ(page.GetFocusedCell(), c.cell) << c.what;
    EXPECT_EQ(page.GetEditState(), c.editState) << c.what;
    EXPECT_FALSE(page.SaveButton().IsWindowEnabled()) << c.what;
    page.DestroyWindow();
  }
}

// ---- Tab 0 ----

TEST_F(ParamSecPageTest, PtRatioEditedInPlaceIsSavedStoredPostedAndSent) {
  CParamSecDlg& page = Open();
  EXPECT_EQ(page.Fields(0).Field(kSysPtRatio).ShownText(), "100.000");
  ReleaseKeys(page, {KEY_OK, KEY_RIGHT, KEY_UP, KEY_OK});
  EXPECT_EQ(page.Fields(0).Value(kSysPtRatio), 200.0f);
  EXPECT_TRUE(page.HasChanges(0));
  EXPECT_TRUE(page.SaveButton().IsWindowEnabled());
  AnswerPassword();
  ReleaseKeys(page, {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_OK});
  EXPECT_EQ(KeyboardsOpened(), 1);
  EXPECT_EQ(SavedPosts(), (std::vector<HubPost>{{MSGID_PTRATIO, 'V', 200}, {MSGID_SETTINGS_SAVED, 'N', 0}}));
  EXPECT_EQ(GroupValue("PtRatio"), "200.00");
  ASSERT_FALSE(m_Dsp.Packets().empty());
  EXPECT_EQ(m_Dsp.Packets().back().ptRatio, 200.0f);
  EXPECT_FALSE(page.HasChanges(0));
  EXPECT_FALSE(page.SaveButton().IsWindowEnabled());
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(ParamSecPageTest, ANewVoltageLevelBringsItsCapacityAndLimits) {
  const HARMLIMIT before = HarmCur();
  CParamSecDlg& page = Open();
  EXPECT_EQ(page.LevelList().GetCurSelText(), "10KV");
  ReleaseKeys(page, {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_OK, KEY_DOWN, KEY_OK});
  EXPECT_EQ(page.LevelList().GetCurSelText(), "35KV");
  EXPECT_EQ(page.Fields(0).Field(kSysMinVA).ShownText(), "250.000");  // before the save
  AnswerPassword();
  ReleaseKeys(page, {KEY_DOWN, KEY_OK});
  const SYSPARAM sys = Sys();
  EXPECT_EQ(sys.VolClass, 3);
  EXPECT_EQ(sys.minVA, 250.0);
  const ALARM_PARAM alarm = Alarm();
  EXPECT_FLOAT_EQ(float(alarm.ThdVLmt), 3.0f);
  EXPECT_FLOAT_EQ(float(alarm.volOddHarmRatioThreshold), 2.4f);
  EXPECT_FLOAT_EQ(float(alarm.volEvenHarmRatioThreshold), 1.2f);
  const HARMLIMIT after = HarmCur();
  for (int i = 0; i < 24; ++i) EXPECT_FLOAT_EQ(after.Limit[i], k35kVCurrents[i]) << "order " << i + 2;
  for (int i = 24; i < kHarmLimitCount; ++i) EXPECT_EQ(after.Limit[i], before.Limit[i]) << "order " << i + 2;
  EXPECT_EQ(GroupValue("VolClass"), "3.00");
  EXPECT_EQ(GroupValue("H2ALmt"), "15.00");
  EXPECT_EQ(IniValue("SysInfor", "minVA"), "250.00");
  // The limits' messages, then the harmonic limits, then the page's saved message last.
  std::vector<int32_t> ids;
  for (const HubPost& p : SavedPosts())
    if (p.id == MSGID_THDVLMT || p.id == MSGID_VOLODDHARM || p.id == MSGID_VOLEVENHARM || p.id == MSGID_HARMCURLMT ||
        p.id == MSGID_SETTINGS_SAVED)
      ids.push_back(p.id);
  EXPECT_EQ(ids, (std::vector<int32_t>{MSGID_THDVLMT, MSGID_VOLODDHARM, MSGID_VOLEVENHARM, MSGID_HARMCURLMT,
                                       MSGID_SETTINGS_SAVED}));
  // Every tab shows the new limits.
  EXPECT_FLOAT_EQ(page.Fields(2).Value(kLmThdV), 3.0f);
  float table[24];
  page.HarmTable().GetValues(table);
  EXPECT_FLOAT_EQ(table[0], 15.0f);
}

TEST_F(ParamSecPageTest, CapacityLevelsOnConfirmingTheList) {
  const struct {
    int downs;
    const char* shown;
  } cases[] = {{4, "2000.000"}, {-1, "100.000"}, {0, "100.000"}};  // 220 kV, 6 kV, 10 kV
  for (const auto& c : cases) {
    CParamSecDlg& page = Open();
    ReleaseKeys(page, {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_OK});
    for (int i = 0; i < std::abs(c.downs); ++i) ReleaseKey(page, c.downs > 0 ? KEY_DOWN : KEY_UP);
    ReleaseKey(page, KEY_OK);
    EXPECT_EQ(page.Fields(0).Field(kSysMinVA).ShownText(), c.shown) << c.downs;
    page.DestroyWindow();
  }
}

TEST_F(ParamSecPageTest, ASmallCapacitySurvivesReloads) {
  SYSPARAM sys = Sys();
  sys.minVA = 0.5;
  CParamMgr::GetInstance()->SetSysParam(sys);
  CParamSecDlg& page = Open();
  EXPECT_EQ(page.Fields(0).Field(kSysMinVA).ShownText(), "0.500");
  CMessageHub::GetInstance().NotifyValue(MSGID_PARAM_APPLIED, 0.0f);
  Pump();
  page.ReloadAll();
  EXPECT_EQ(page.Fields(0).Field(kSysMinVA).ShownText(), "0.500");
  EXPECT_EQ(page.Fields(0).Reference(kSysMinVA), 0.5f);
}

// ---- Tabs 1 and 2 ----

TEST_F(ParamSecPageTest, AdditionalCyclesSavedAsTenTimesTheCount) {
  SYSPARAM sys = Sys();
  sys.PstTmms = 10;
  CParamMgr::GetInstance()->SetSysParam(sys);
  m_Hub.Take();
  CParamSecDlg& page = Open();
  ReleaseKeys(page, {KEY_UP, KEY_RIGHT, KEY_OK, KEY_DOWN, KEY_RIGHT, KEY_OK, KEY_RIGHT, KEY_UP, KEY_UP, KEY_OK});
  EXPECT_EQ(page.Fields(1).Value(kTrPstTmms), 12.0f);
  AnswerPassword();
  ReleaseKeys(page, {KEY_DOWN, KEY_DOWN, KEY_OK});
  EXPECT_EQ(SavedPosts(), (std::vector<HubPost>{{MSGID_PSTTMMS, 'N', 12}, {MSGID_SETTINGS_SAVED, 'N', 0}}));
  EXPECT_EQ(Sys().PstTmms, 12);
  EXPECT_EQ(GroupValue("PstTmms"), "120.00");
}

// The over-frequency limit by the keyboard: the current THD field always holds 5.0, so a stored
// 6.0 is replaced too.
TEST_F(ParamSecPageTest, OverFrequencyLimitByKeyboard) {
  for (double storedCurThd : {5.0, 6.0}) {
    ALARM_PARAM alarm = Alarm();
    alarm.curThdOffLimitThreshold = storedCurThd;
    CParamMgr::GetInstance()->SetAlarmParam(alarm);
    m_Hub.Take();
    CParamSecDlg& page = Open();
    ReleaseKeys(page, {KEY_UP, KEY_RIGHT, KEY_RIGHT, KEY_OK, KEY_DOWN});
    Answer("C50.3\n");
    AnswerPassword();
    DoubleTap(CentreOf(page.Fields(2).Field(kLmHzDevUp)));
    EXPECT_FLOAT_EQ(page.Fields(2).Value(kLmHzDevUp), 50.3f);
    EXPECT_TRUE(page.SaveButton().IsWindowEnabled());
    ReleaseKeys(page, {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_OK});
    std::vector<HubPost> expected{{MSGID_HZDEVUPLMT, 'V', 50.3f}};
    if (storedCurThd != 5.0) expected.push_back({MSGID_CURTHDLMT, 'V', 5.0f});
    expected.push_back({MSGID_SETTINGS_SAVED, 'N', 0});
    EXPECT_EQ(SavedPosts(), expected) << storedCurThd;
    EXPECT_EQ(GroupValue("HzDevUpLmt"), "0.30");
    EXPECT_EQ(Alarm().curThdOffLimitThreshold, 5.0);
    page.DestroyWindow();
    FIXPARAM fix = Fix();
    fix.HzDevUpLmt = 50.2;
    CParamMgr::GetInstance()->SetFixParam(fix);
  }
}

TEST_F(ParamSecPageTest, TheKeyboardTakesExactlyTheFieldsRange) {
  const struct {
    const char* typed;
    bool accepted;
  } cases[] = {{"95", true}, {"89", false}, {"100", false}};
  for (const auto& c : cases) {
    CParamSecDlg& page = Open();
    ReleaseKeys(page, {KEY_UP, KEY_RIGHT, KEY_RIGHT, KEY_OK});
    m_BoxTexts.clear();
    Answer(std::string("C") + c.typed + "\n");
    DoubleTap(CentreOf(page.Fields(2).Field(kLmVDevLo)));
    EXPECT_EQ(page.Fields(2).Value(kLmVDevLo), c.accepted ? float(std::atof(c.typed)) : 90.0f) << c.typed;
    EXPECT_EQ(BoxTexts().empty(), c.accepted) << c.typed;
    EXPECT_EQ(page.HasChanges(2), c.accepted) << c.typed;
    page.DestroyWindow();
  }
}

TEST_F(ParamSecPageTest, AFailedStoreOfTheTransientTabIsShown) {
  CParamSecDlg& page = Open();
  ReleaseKeys(page, {KEY_UP, KEY_RIGHT, KEY_OK, KEY_DOWN, KEY_RIGHT, KEY_OK, KEY_RIGHT, KEY_UP, KEY_OK});
  AnswerPassword();
  RefuseWrites();
  ReleaseKeys(page, {KEY_DOWN, KEY_DOWN, KEY_OK});
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"保存配置信息失败"}));
  EXPECT_FALSE(page.HasChanges(1));
  for (const HubPost& p : SavedPosts()) EXPECT_NE(p.id, MSGID_SETTINGS_SAVED);
}

// A field edited back keeps the tab's mark but disables Save; OK on Save still saves, which
// changes nothing and so reports the failure.
TEST_F(ParamSecPageTest, AFieldEditedBackDisablesSaveAndASaveOfNothingFails) {
  CParamSecDlg& page = Open();
  ReleaseKeys(page, {KEY_OK, KEY_UP, KEY_OK});  // 0100 -> 1100
  EXPECT_TRUE(page.SaveButton().IsWindowEnabled());
  ReleaseKeys(page, {KEY_OK, KEY_DOWN, KEY_OK});  // and back
  EXPECT_FALSE(page.SaveButton().IsWindowEnabled());
  EXPECT_TRUE(page.HasChanges(0));
  AnswerPassword();
  ReleaseKeys(page, {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_OK});
  EXPECT_EQ(KeyboardsOpened(), 1);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"保存配置信息失败"}));
  EXPECT_FALSE(page.HasChanges(0));
  EXPECT_TRUE(SavedPosts().empty());
}

// ---- Tab 3 ----

TEST_F(ParamSecPageTest, HarmonicOrder25IsSavedAndHigherOrdersKept) {
  const HARMLIMIT before = HarmCur();
  CParamSecDlg& page = Open();
  ReleaseKeys(page, {KEY_UP, KEY_LEFT, KEY_OK, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN,
                     KEY_DOWN, KEY_RIGHT, KEY_RIGHT});
  EXPECT_EQ(page.GetFocusedCell(), kTable);
  ReleaseKeys(page, {KEY_OK, KEY_RIGHT, KEY_RIGHT, KEY_UP, KEY_OK});  // 004.1 -> 005.1
  EXPECT_TRUE(page.SaveButton().IsWindowEnabled());
  ReleaseKeys(page, {KEY_OK, KEY_RIGHT, KEY_RIGHT, KEY_DOWN, KEY_OK});  // and back again
  EXPECT_FALSE(page.SaveButton().IsWindowEnabled());
  ReleaseKeys(page, {KEY_OK, KEY_RIGHT, KEY_RIGHT, KEY_UP, KEY_OK});
  AnswerPassword();
  ReleaseKeys(page, {KEY_DOWN, KEY_OK});
  EXPECT_EQ(SavedPosts(),
            (std::vector<HubPost>{
                {MSGID_HARMCURLMT, 'N', 0}, {MSGID_SETTINGS_SAVED, 'N', 5}, {MSGID_SETTINGS_SAVED, 'N', 0}}));
  const HARMLIMIT after = HarmCur();
  EXPECT_FLOAT_EQ(after.Limit[23], before.Limit[23] + 1.0f);
  for (int i = 24; i < kHarmLimitCount; ++i) EXPECT_EQ(after.Limit[i], before.Limit[i]) << "order " << i + 2;
}

TEST_F(ParamSecPageTest, AFailedHarmonicStorePostsNothing) {
  CParamSecDlg& page = Open();
  ReleaseKeys(page, {KEY_UP, KEY_LEFT, KEY_OK, KEY_DOWN, KEY_OK, KEY_UP, KEY_OK});
  AnswerPassword();
  RefuseWrites();
  ReleaseKeys(page, {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_OK});
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"保存配置信息失败"}));
  EXPECT_TRUE(SavedPosts().empty());
  EXPECT_FALSE(page.HarmTable().IsModified());
}

// ---- Remote changes, leaving, the password, double taps ----

TEST_F(ParamSecPageTest, ARemoteSetWhileEditingReloadsAndCancelKeepsIt) {
  CParamSecDlg& page = Open();
  ReleaseKeys(page, {KEY_OK, KEY_RIGHT, KEY_UP});
  EXPECT_EQ(page.Fields(0).Value(kSysPtRatio), 200.0f);
  std::thread remote([this] {
    SYSPARAM sys = Sys();
    sys.PtRatio = 300;
    EXPECT_EQ(CParamSetter().RemoteSetParam(sys), 1);
  });
  remote.join();
  EXPECT_EQ(page.Fields(0).Value(kSysPtRatio), 200.0f);  // nothing touched the page from the other thread
  Pump();
  EXPECT_EQ(page.Fields(0).Value(kSysPtRatio), 300.0f);
  ReleaseKey(page, KEY_BACK);
  EXPECT_EQ(page.Fields(0).Value(kSysPtRatio), 300.0f);
  EXPECT_FALSE(page.IsEditing(0));
  EXPECT_EQ(page.GetEditState(), 0);
  EXPECT_FALSE(page.SaveButton().IsWindowEnabled());
}

TEST_F(ParamSecPageTest, APhaseLineSwitchOnlyReloads) {
  CParamSecDlg& page = Open();
  ReleaseKeys(page, {KEY_OK, KEY_RIGHT, KEY_UP, KEY_OK});
  ASSERT_TRUE(page.SaveButton().IsWindowEnabled());
  CMessageHub::GetInstance().NotifyValue(MSGID_PARAM_APPLIED, 0.0f);
  Pump();
  EXPECT_EQ(page.Fields(0).Value(kSysPtRatio), 100.0f);
  EXPECT_TRUE(page.SaveButton().IsWindowEnabled());
  EXPECT_TRUE(page.HasChanges(0));
}

// A save on tab 0 reloads every tab: the hidden harmonic table stays off the screen, and shows
// its focused cell once its tab opens.
TEST_F(ParamSecPageTest, ASaveDrawsNothingOfTheHiddenTable) {
  CParamSecDlg& page = Open();
  AnswerPassword();
  ReleaseKeys(page, {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_OK, KEY_DOWN, KEY_OK, KEY_DOWN, KEY_OK});
  ASSERT_EQ(Sys().VolClass, 3);
  ExpectMatchesGolden(Snapshot(page), "param_sec_point_saved");
  for (int i = 0; i < 8; ++i) ReleaseKey(page, KEY_UP);  // up to the tab row
  ReleaseKeys(page, {KEY_LEFT, KEY_OK, KEY_DOWN});
  ExpectMatchesGolden(Snapshot(page), "param_sec_harmonics_focused");
}

TEST_F(ParamSecPageTest, LeavingWithUnsavedChangesShowsTheStoredValuesAgain) {
  CParamSecDlg& page = Open();
  ReleaseKeys(page, {KEY_OK, KEY_RIGHT, KEY_UP, KEY_OK});
  ASSERT_TRUE(page.HasChanges(0));
  ReleaseKey(page, KEY_BACK);  // not editing: the page loses the keys
  page.OnSetKeyFocus();
  EXPECT_EQ(page.Fields(0).Value(kSysPtRatio), 100.0f);
  EXPECT_FALSE(page.HasChanges(0));
  EXPECT_FALSE(page.SaveButton().IsWindowEnabled());
}

TEST_F(ParamSecPageTest, EverySaveAsksForThePassword) {
  CParamSecDlg& page = Open();
  AnswerPassword();
  AnswerPassword();
  for (uint32_t step : {KEY_UP, KEY_DOWN}) {
    ReleaseKeys(page,
                {KEY_OK, KEY_RIGHT, step, KEY_OK, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_OK});
    ReleaseKeys(page, {KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_UP, KEY_UP});
  }
  EXPECT_EQ(KeyboardsOpened(), 2);
  EXPECT_EQ(Sys().PtRatio, 100.0);
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(ParamSecPageTest, ARefusedPasswordStoresNothing) {
  CParamSecDlg& page = Open();
  AnswerPassword("654321");
  ReleaseKeys(page,
              {KEY_OK, KEY_RIGHT, KEY_UP, KEY_OK, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_OK});
  EXPECT_EQ(Sys().PtRatio, 100.0);
  EXPECT_TRUE(page.HasChanges(0));
  EXPECT_TRUE(SavedPosts().empty());
}

TEST_F(ParamSecPageTest, DoubleTaps) {
  CParamSecDlg& page = Open();
  // Tab 0: the tapped field becomes the focused cell and its edit begins.
  DoubleTap(CentreOf(page.Fields(0).Field(kSysI)));
  EXPECT_EQ(page.GetFocusedCell(), F(kSysI));
  EXPECT_TRUE(page.IsEditing(0));
  ReleaseKeys(page, {KEY_UP});
  DoubleTap(CentreOf(page.Fields(0).Field(kSysPtRatio)));  // ignored while editing
  EXPECT_EQ(page.GetFocusedCell(), F(kSysI));
  ReleaseKey(page, KEY_BACK);  // back to the value before editing
  EXPECT_EQ(page.Fields(0).Value(kSysI), 5.0f);
  // Tab 1: a tap where a tab-0 field lies, hidden now, does nothing.
  ReleaseKeys(page, {KEY_UP, KEY_UP, KEY_RIGHT, KEY_OK});
  DoubleTap(CentreOf(page.Fields(0).Field(kSysPtRatio)));
  EXPECT_EQ(KeyboardsOpened(), 0);
  // Tab 3: nothing.
  ReleaseKeys(page, {KEY_RIGHT, KEY_RIGHT, KEY_OK});
  DoubleTap(CentreOf(page.HarmTable()));
  EXPECT_EQ(KeyboardsOpened(), 0);
  EXPECT_FALSE(page.HarmTable().IsEditing());
}

TEST_F(ParamSecPageTest, LooksOfTheFourTabs) {
  CParamSecDlg& page = Open();
  ExpectMatchesGolden(Snapshot(page), "param_sec_point");
  ReleaseKey(page, KEY_OK);
  ExpectMatchesGolden(Snapshot(page), "param_sec_point_editing");
  ReleaseKey(page, KEY_BACK);
  const char* names[] = {"param_sec_transient", "param_sec_limits", "param_sec_harmonics"};
  ReleaseKeys(page, {KEY_UP});
  for (const char* name : names) {
    ReleaseKeys(page, {KEY_RIGHT, KEY_OK});
    ExpectMatchesGolden(Snapshot(page), name);
  }
}

}  // namespace
}  // namespace settingstest
