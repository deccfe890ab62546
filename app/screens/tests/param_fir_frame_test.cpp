// The system settings page's frame: sub-pages and their controls, the save button, the look,
// the key navigation and the two 5-second messages.
#include <set>

#include "golden_image.h"
#include "param_fir_fixture.h"

namespace paramfirtest {
namespace {

using namespace gui;

// Every control of the page: the ones a sub-page shows.
const std::vector<int> kAllControls = {IDC_HW_VERSION,    IDC_SW_VERSION,   IDC_OS_VERSION,   IDC_DSP_VERSION,
                                       IDC_SERIAL_NUMBER, IDC_LAN1_IP,      IDC_LAN1_MASK,    IDC_LAN1_GATEWAY,
                                       IDC_LAN1_MAC,      IDC_LAN2_IP,      IDC_LAN2_MASK,    IDC_LAN2_GATEWAY,
                                       IDC_LAN2_MAC,      IDC_COMBO_DHCP,   IDC_COMBO_DHCP2,  IDC_COMBO_BAND,
                                       IDC_COM1,          IDC_SERVER_IP,    IDC_YEAR,         IDC_MONTH,
                                       IDC_DAY,           IDC_HOUR,         IDC_MINUTE,       IDC_SECOND,
                                       IDC_GPS_SYNC,      IDC_SAVE_SERVER,  IDC_SET_TIME,     IDC_SYNC_STATUS,
                                       IDC_MANUAL_STATUS, IDC_OLD_PASSWORD, IDC_NEW_PASSWORD, IDC_CONFIRM_PASSWORD,
                                       IDC_SAVE};

TEST_F(ParamFirTest, EachSubPageShowsItsControls) {
  OpenPage();
  Page().OnSetKeyFocus();
  const std::vector<std::set<int>> shown = {
      {IDC_HW_VERSION, IDC_SW_VERSION, IDC_OS_VERSION, IDC_DSP_VERSION, IDC_SERIAL_NUMBER},
      {IDC_LAN1_IP, IDC_LAN1_MASK, IDC_LAN1_GATEWAY, IDC_LAN1_MAC, IDC_LAN2_IP, IDC_LAN2_MASK, IDC_LAN2_GATEWAY,
       IDC_LAN2_MAC, IDC_COMBO_BAND, IDC_COM1, IDC_SAVE},
      {IDC_SERVER_IP, IDC_YEAR, IDC_MONTH, IDC_DAY, IDC_HOUR, IDC_MINUTE, IDC_SECOND, IDC_SAVE_SERVER, IDC_SET_TIME,
       IDC_SYNC_STATUS, IDC_GPS_SYNC},
      {IDC_OLD_PASSWORD, IDC_NEW_PASSWORD, IDC_CONFIRM_PASSWORD, IDC_SAVE}};
  for (int subPage : {0, 1, 2, 3, 0}) {
    while (Page().GetFocusTab() != subPage) Keys("r");
    Keys("o");
    ASSERT_EQ(Page().GetSubPage(), subPage);
    for (int tab = 0; tab < 4; ++tab)
      EXPECT_EQ(Page().Tabs().GetState(tab), tab == subPage ? CSettingsTabs::kSelected : CSettingsTabs::kNormal);
    for (int id : kAllControls) EXPECT_EQ(Visible(id), shown[subPage].count(id) == 1) << subPage << " " << id;
  }
}

TEST_F(ParamFirTest, PlacesControlsInPixels) {
  OpenPage();
  const struct {
    int id;
    Rect rect;
  } cases[] = {{IDC_HW_VERSION, {115, 155, 315, 177}}, {IDC_LAN2_MAC, {366, 305, 523, 330}},
               {IDC_COM1, {366, 355, 516, 381}},       {IDC_DAY, {294, 222, 360, 247}},
               {IDC_GPS_SYNC, {150, 335, 300, 360}},   {IDC_SYNC_STATUS, {60, 420, 460, 480}},
               {IDC_SAVE, {380, 420, 480, 450}},       {IDC_CONFIRM_PASSWORD, {270, 250, 370, 275}}};
  for (const auto& c : cases) EXPECT_EQ(Control(c.id)->GetRectInParent(), c.rect) << c.id;
}

TEST_F(ParamFirTest, SaveButtonFollowsTheSubPageAndItsChanges) {
  OpenPage();
  Page().OnSetKeyFocus();
  Keys("rrro");  // password: always enabled
  EXPECT_TRUE(Enabled(IDC_SAVE));
  Keys("llo");  // network, nothing changed
  EXPECT_FALSE(Enabled(IDC_SAVE));
  Keys(
      "d"
      "ddd"
      "o"
      "d"
      "o");  // COM1 list: one entry down, taken
  EXPECT_TRUE(Enabled(IDC_SAVE));
  EXPECT_TRUE(Page().IsModified());
  Keys(
      "o"
      "u"
      "o");  // back to the stored entry
  EXPECT_FALSE(Enabled(IDC_SAVE));
}

TEST_F(ParamFirTest, BackgroundRowsAndFocusFrame) {
  OpenPage();
  const CBitmap& screen = Screen();
  EXPECT_EQ(screen.GetPixel(300, 0), Rgb(71, 86, 99));
  EXPECT_EQ(screen.GetPixel(300, 99), Rgb(68, 80, 90));
  EXPECT_EQ(screen.GetPixel(300, 100), Rgb(31, 38, 45));
  EXPECT_EQ(screen.GetPixel(300, 400), Rgb(12, 14, 16));
  EXPECT_EQ(screen.GetPixel(300, 401), Rgb(100, 100, 100));
  EXPECT_EQ(screen.GetPixel(300, 410), kSettingsFill);
  EXPECT_NE(screen.GetPixel(70, 31), kFocusFrameColor);  // no key focus, no frame
  Page().OnSetKeyFocus();
  EXPECT_EQ(Screen().GetPixel(70, 31), kFocusFrameColor);
  Keys(
      "ro"
      "d");  // the LAN1 address field (100, 155)-(250, 180)
  EXPECT_EQ(Screen().GetPixel(175, 154), kFocusFrameColor);
  EXPECT_NE(Screen().GetPixel(70, 31), kFocusFrameColor);
  Page().OnKillKeyFocus();
  EXPECT_NE(Screen().GetPixel(175, 154), kFocusFrameColor);
}

// Key sequences from the tab row of a page that just got the keys: highlighted tab, focus level,
// focused control and edit state.
struct KeyCase {
  const char* keys;
  int tab;
  int level;
  int control;  // 0: none
  int editState;
};

class KeyNavigationTest : public ParamFirTest {
 protected:
  void Check(const std::vector<KeyCase>& cases) {
    for (const KeyCase& c : cases) {
      OpenPage();
      Page().OnSetKeyFocus();
      Keys(c.keys);
      EXPECT_EQ(Page().GetFocusTab(), c.tab) << c.keys;
      EXPECT_EQ(Page().GetFocusLevel(), c.level) << c.keys;
      CWnd* focused = Page().GetFocusedControl();
      EXPECT_EQ(focused ? focused->GetDlgCtrlID() : 0, c.control) << c.keys;
      EXPECT_EQ(Page().GetEditState(), c.editState) << c.keys;
      ClosePage();
    }
  }
};

TEST_F(KeyNavigationTest, TabRow) {
  Check({
      {"l", 3, 0, 0, 0},     // Left on tab 0
      {"rrrr", 0, 0, 0, 0},  // Right on tab 3
      {"d", 0, 0, 0, 0},     // Down on tab 0: sub-page 0 takes no focus
      {"u", 0, 0, 0, 0},
  });
}

TEST_F(KeyNavigationTest, NetworkGrid) {
  Check({
      {"rod", 1, 1, IDC_LAN1_IP, 0},
      {"rord", 2, 1, IDC_LAN1_IP, 0},          // tab 2 highlighted over sub-page 1
      {"rodddd", 1, 1, IDC_COMBO_BAND, 0},     // gateway row down to the baud row
      {"roddddu", 1, 1, IDC_LAN1_GATEWAY, 0},  // and back up
      {"roddddd", 1, 1, IDC_SAVE, 0},
      {"rodddddd", 1, 1, IDC_SAVE, 0},
      {"rodrl", 1, 1, IDC_LAN1_IP, 0},
      {"rodr", 1, 1, IDC_LAN2_IP, 0},
      {"rodu", 1, 0, 0, 0},
      {"rodo", 1, 1, IDC_LAN1_IP, 1},        // editing in place
      {"rodob", 1, 1, IDC_LAN1_IP, 0},       // Backspace undoes it
      {"roddddo", 1, 1, IDC_COMBO_BAND, 1},  // list open
      {"roddddob", 1, 1, IDC_COMBO_BAND, 0},
  });
}

TEST_F(KeyNavigationTest, TimeGrid) {
  Check({
      {"rrod", 2, 1, IDC_SERVER_IP, 0},
      {"rrodr", 2, 1, IDC_SAVE_SERVER, 0},
      {"rrodrr", 2, 1, IDC_SAVE_SERVER, 0},
      {"rrodrdu", 2, 1, IDC_SAVE_SERVER, 0},  // up from the month
      {"rroddrru", 2, 1, IDC_SERVER_IP, 0},   // up from the day: the cell above is a gap
      {"rroddrrr", 2, 1, IDC_DAY, 0},
      {"rrodddrrr", 2, 1, IDC_SET_TIME, 0},
      {"rrodddrrrd", 2, 1, IDC_GPS_SYNC, 0},  // down from the set button
      {"rrodddd", 2, 1, IDC_GPS_SYNC, 0},
      {"rroddddr", 2, 1, IDC_GPS_SYNC, 0},
      {"rroddo", 2, 1, IDC_YEAR, 1},
      {"rroddob", 2, 1, IDC_YEAR, 0},
  });
}

TEST_F(KeyNavigationTest, PasswordGrid) {
  Check({
      {"rrrod", 3, 1, IDC_OLD_PASSWORD, 0},
      {"rrroddddd", 3, 1, IDC_SAVE, 0},
      {"rrrodlr", 3, 1, IDC_OLD_PASSWORD, 0},
      {"rrrodu", 3, 0, 0, 0},
  });
}

TEST_F(ParamFirTest, CancelPutsTheEditedValueBack) {
  OpenPage();
  Page().OnSetKeyFocus();
  Keys(
      "rod"
      "o"
      "u");  // first digit of LAN1's address up
  EXPECT_NE(EditText(IDC_LAN1_IP), "192.168.1.100");
  Keys("b");  // back while editing
  EXPECT_EQ(EditText(IDC_LAN1_IP), "192.168.1.100");
  EXPECT_EQ(Page().GetEditState(), 0);
  Keys(
      "u"
      "ro"
      "d"
      "dd"
      "o");  // the hour field
  const int hour = Edit(IDC_HOUR).GetIntValue();
  Keys("rd");
  Keys("b");  // back while editing
  EXPECT_EQ(Edit(IDC_HOUR).GetIntValue(), hour);
  EXPECT_EQ(Page().GetEditState(), 0);
}

TEST_F(ParamFirTest, LosingTheKeysDropsUnsavedChangesAndEndsTheLogin) {
  OpenPage();
  Page().OnSetKeyFocus();
  Keys(
      "rod"
      "o");
  Edit(IDC_LAN1_IP).SetText("192.168.1.99", false);
  Keys("o");
  EXPECT_TRUE(Page().IsModified());
  EXPECT_TRUE(Enabled(IDC_SAVE));
  Page().OnKillKeyFocus();
  EXPECT_FALSE(Page().IsModified());
  EXPECT_EQ(EditText(IDC_LAN1_IP), "192.168.1.100");
  EXPECT_FALSE(Page().HasKeyFocus());
}

TEST_F(ParamFirTest, ManualSettingMessageLastsFiveSeconds) {
  OpenPage();
  Page().OnSetKeyFocus();
  Keys(
      "rrod"
      "dd"
      "rrr"
      "o");  // tap on the set button
  EXPECT_EQ(m_Login.prompts, 1);
  EXPECT_TRUE(Visible(IDC_MANUAL_STATUS));
  EXPECT_FALSE(Visible(IDC_SYNC_STATUS));
  EXPECT_EQ(Control(IDC_MANUAL_STATUS)->GetWindowText(), "手动校时成功");
  Desk().AdvanceTime(4999);
  Pump();
  EXPECT_TRUE(Visible(IDC_MANUAL_STATUS));
  Desk().AdvanceTime(1);
  Pump();
  EXPECT_FALSE(Visible(IDC_MANUAL_STATUS));
  EXPECT_TRUE(Visible(IDC_SYNC_STATUS));
  // Leaving the sub-page hides it at once.
  Keys("o");
  EXPECT_TRUE(Visible(IDC_MANUAL_STATUS));
  Keys("uuuro");
  EXPECT_FALSE(Visible(IDC_MANUAL_STATUS));
}

// One image per sub-page: the simulated board's versions, the adapter table, fixed date and time
// fields, and the serial number of the device folder's identity replaced by a fixed one.
TEST_F(ParamFirTest, LooksOfTheFourSubPages) {
  OpenPage();
  Page().OnSetKeyFocus();
  const char* const names[] = {"param_fir_info", "param_fir_network", "param_fir_time", "param_fir_password"};
  for (int subPage = 0; subPage < 4; ++subPage) {
    while (Page().GetFocusTab() != subPage) Keys("r");
    Keys("o");
    if (subPage == CParamFirDlg::kInfoPage) Control(IDC_SERIAL_NUMBER)->SetWindowText("2026-1217-0001-0042");
    if (subPage == CParamFirDlg::kTimePage) {
      const std::pair<int, int> fields[] = {{IDC_YEAR, 2026}, {IDC_MONTH, 12},  {IDC_DAY, 17},
                                            {IDC_HOUR, 8},    {IDC_MINUTE, 30}, {IDC_SECOND, 0}};
      for (auto [id, value] : fields) Edit(id).SetIntValue(value);
    }
    Pump();
    ExpectMatchesGolden(Snapshot(Page()), names[subPage]);
  }
}

}  // namespace
}  // namespace paramfirtest
