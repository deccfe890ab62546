// The time sub-page: the calendar, the manual setting on the core OS layer's clock, the time
// server and the synchronisation type behind the settings password.
#include <sstream>

#include "ce/time.h"
#include "ui/msg_box.h"
#include "param_fir_fixture.h"
#include "foundation/param_mgr.h"
#include "python_ini.h"

namespace paramfirtest {
namespace {

using namespace gui;

TEST(DaysInMonthTest, MatchesPythonsCalendar) {
  const std::string expected = pythoncheck::RunPython(
      "import calendar\nfor y in range(2000, 2160):\n print(*[calendar.monthrange(y, m)[1] for m in range(1, 13)])");
  ASSERT_FALSE(expected.empty());
  std::ostringstream ours;
  for (int y = 2000; y < 2160; ++y)
    for (int m = 1; m <= 12; ++m) ours << CParamFirDlg::DaysInMonth(y, m) << (m == 12 ? "\n" : " ");
  EXPECT_EQ(ours.str(), expected + "\n");
  EXPECT_EQ(CParamFirDlg::DaysInMonth(2000, 13), 0);
}

class TimeTest : public ParamFirTest {
 protected:
  void OpenTime() {
    OpenPage();
    Page().OnSetKeyFocus();
    Keys(
        "rro"
        "d");
  }
  void SetDate(int year, int month, int day) {
    Edit(IDC_YEAR).SetIntValue(year);
    Edit(IDC_MONTH).SetIntValue(month);
    Edit(IDC_DAY).SetIntValue(day);
  }
};

// Editing a date field brings the day range up to date when the editing ends.
TEST_F(TimeTest, DayFollowsTheMonth) {
  struct Case {
    int year, month, day;
    const char* keys;  // from the year field
    int dayAfter;
  };
  const Case cases[] = {
      {2000, 2, 31,
       "o"
       "o",
       29},
      {2100, 2, 31,
       "o"
       "o",
       28},
      {2012, 2, 29,
       "o"
       "o",
       29},
      {2013, 4, 31,
       "r"
       "o"
       "o",
       30},  // the month's editing ends
      {2013, 1, 31,
       "rr"
       "o"
       "o",
       31},
  };
  for (const Case& c : cases) {
    OpenTime();
    Keys("d");
    SetDate(c.year, c.month, c.day);
    Keys(c.keys);
    EXPECT_EQ(Edit(IDC_DAY).GetIntValue(), c.dayAfter) << c.year << "-" << c.month;
    ClosePage();
  }
}

TEST_F(TimeTest, ManualSettingSetsTheDeviceClock) {
  OpenTime();
  SetDate(2031, 7, 14);
  Edit(IDC_HOUR).SetIntValue(9);
  Edit(IDC_MINUTE).SetIntValue(30);
  Edit(IDC_SECOND).SetIntValue(5);
  EXPECT_TRUE(Boxes([&] { Click(IDC_SET_TIME); }).empty());
  SYSTEMTIME now{};
  ce::GetLocalTime(&now);
  EXPECT_EQ(now.wYear, 2031);
  EXPECT_EQ(now.wMonth, 7);
  EXPECT_EQ(now.wDay, 14);
  EXPECT_EQ(now.wHour, 9);
  EXPECT_EQ(now.wMinute, 30);
  EXPECT_TRUE(Visible(IDC_MANUAL_STATUS));
}

TEST_F(TimeTest, ImpossibleDateOrRefusedPasswordLeavesTheClock) {
  OpenTime();
  SetDate(2031, 2, 30);
  EXPECT_EQ(Boxes([&] { Click(IDC_SET_TIME); }), std::vector<std::string>{"日期时间设置失败!"});
  SYSTEMTIME now{};
  ce::GetLocalTime(&now);
  EXPECT_NE(now.wYear, 2031);
  m_Login.result = kIdCancel;
  SetDate(2031, 2, 3);
  EXPECT_TRUE(Boxes([&] { Click(IDC_SET_TIME); }).empty());
  ce::GetLocalTime(&now);
  EXPECT_NE(now.wYear, 2031);
  EXPECT_FALSE(Visible(IDC_MANUAL_STATUS));
}

TEST_F(TimeTest, ServerAddressSavedBehindThePassword) {
  OpenTime();
  m_Hub.Take();
  EXPECT_EQ(EditText(IDC_SERVER_IP), "127.0.0.9");
  EXPECT_FALSE(Enabled(IDC_SAVE_SERVER));
  Keys("o");
  Edit(IDC_SERVER_IP).SetText("127.0.0.8", false);
  Keys("o");
  EXPECT_TRUE(Enabled(IDC_SAVE_SERVER));
  EXPECT_EQ(Boxes([&] { Click(IDC_SAVE_SERVER); }), std::vector<std::string>{"保存成功！"});
  EXPECT_EQ(m_Hub.TakeMessages(MSGID_SETTINGS_SAVED), std::vector<int32_t>{2});
  EXPECT_NE(ConfigText().find("SERVERIPADDRESS=127.0.0.8"), std::string::npos);
  EXPECT_FALSE(Enabled(IDC_SAVE_SERVER));
  SetConfig("SERVERIPADDRESS", "SERVERIPADDRESS", "127.0.0.9");
}

TEST_F(TimeTest, GpsBoxChangesTheTypeBehindThePassword) {
  OpenTime();
  ASSERT_EQ(dynamic_cast<CButton&>(*Control(IDC_GPS_SYNC)).GetCheck(), BST_CHECKED);  // shipped: GPS first
  auto& box = dynamic_cast<CButton&>(*Control(IDC_GPS_SYNC));
  m_Login.result = kIdCancel;
  Boxes([&] { screentest::TapAt(screentest::Centre(box.GetWindowRect())); });
  EXPECT_EQ(box.GetCheck(), BST_CHECKED);  // the tap is undone
  EXPECT_EQ(Page().GetSyncType(), 1);
  m_Login.result = kIdOk;
  Boxes([&] { screentest::TapAt(screentest::Centre(box.GetWindowRect())); });
  EXPECT_EQ(box.GetCheck(), BST_UNCHECKED);
  EXPECT_EQ(Page().GetSyncType(), 2);
  EXPECT_EQ(Control(IDC_SYNC_STATUS)->GetWindowText(), "当前校时方式:服务器同步校时!");
  EXPECT_NE(ConfigText().find("DefaultTimingType=2"), std::string::npos);
  Keys(
      "ddd"
      "o");  // OK on the box toggles it itself
  EXPECT_EQ(box.GetCheck(), BST_CHECKED);
  EXPECT_EQ(Page().GetSyncType(), 1);
  EXPECT_EQ(Control(IDC_SYNC_STATUS)->GetWindowText(), "当前校时方式:GPS同步校时!");
  EXPECT_EQ(m_Login.prompts, 3);
}

}  // namespace
}  // namespace paramfirtest
