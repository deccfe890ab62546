// The transient alarm list over a card of hand-made COMTRADE sets: row names and order, the
// counter, the loader's dropped refreshes, opening records into the viewer (duration from the
// COMTRADE_INFO copy), malformed sets and the record view's keys.
#include "over_alam_dlg.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "gui/desktop.h"
#include "gui_fixture.h"
#include "review_test_support.h"
#include "ui4_test_support.h"
#include "temp_device_dir.h"

namespace {

using namespace gui;
using reviewtest::Put;

// CFG of a set of six channels (a = 0.5, b = 1) at 6400 samples per second.
std::string Cfg(int samples, const std::string& multiplier = "0.5", bool rateRecord = true) {
  std::string cfg = "ST,DEV,1999\r\n6,6A,0D\r\n";
  const char* ids[6] = {"Ua", "Ub", "Uc", "Ia", "Ib", "Ic"};
  for (int c = 0; c < 6; ++c)
    cfg += std::to_string(c + 1) + "," + ids[c] + ",,,V," + multiplier + ",1,0,-32768,32767,1,1,P\r\n";
  cfg += "50\r\n";
  if (rateRecord) cfg += "1\r\n6400," + std::to_string(samples) + "\r\n";
  return cfg + "01/05/2024,12:00:00.000000\r\n01/05/2024,12:00:00.005000\r\nBINARY\r\n1\r\n";
}

// BINARY records: channel c of sample i holds i * 10 + c.
std::string Dat(int samples) {
  std::string dat;
  auto put16 = [&](int v) {
    dat += static_cast<char>(v & 0xff);
    dat += static_cast<char>((v >> 8) & 0xff);
  };
  for (int i = 1; i <= samples; ++i) {
    put16(i), put16(0), put16(0), put16(0);
    for (int c = 0; c < 6; ++c) put16((i * 10 + c) & 0x7fff);
  }
  return dat;
}


class AlarmListTest : public test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    m_Folder = m_Device.StorageCard() + "export/COMTRADE/";
    std::filesystem::create_directories(m_Folder);
    ASSERT_TRUE(m_Main.CreateWindow(nullptr, {0, 0, 640, 480}, WS_VISIBLE, 0));
    Desk().SetMainWindow(&m_Main);
    m_Page = std::make_unique<COverAlamDlg>();
    ASSERT_TRUE(m_Page->Create(false));
    m_Page->MoveWindow({0, 0, 525, 480});
    m_Page->UpdateWindow();
    m_Page->Init(m_Main.GetHandle());
    m_Page->ShowWindow(true);
    Pump();
  }
  void TearDown() override {
    Desk().SetIdleHook(nullptr);
    m_Page->DestroyWindow();
    m_Page.reset();
    m_Main.DestroyWindow();
    GuiTest::TearDown();
  }
  std::string Set(const std::string& name, int samples = 2560) {
    Put(m_Folder + name + ".CFG", Cfg(samples));
    Put(m_Folder + name + ".DAT", Dat(samples));
    return m_Folder + name;
  }
  // Enters the page and waits (bounded) until the loader has shown its list.
  void Enter() {
    m_Page->OnSetKeyFocus();
    WaitLoaded();
  }
  void WaitLoaded() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    Desk().AnswerSendsUntil([&] { return Counter() != "" || std::chrono::steady_clock::now() > deadline; });
    ASSERT_NE(Counter(), "") << "the loader did not finish";
    Pump();
  }
  std::string Counter() { return m_Page->GetDlgItem(IDC_ALARM_COUNT_LABEL)->GetWindowText(); }
  std::string Text(int id) { return m_Page->GetDlgItem(id)->GetWindowText(); }
  std::string Cell(int row, int column) { return m_Page->GetList().GetItemText(row, column); }
  void Select(int row) {
    m_Page->GetList().SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }
  void AnswerBoxes() { reviewtest::AnswerBoxes(&m_Boxes); }
  TempDeviceDir m_Device;
  std::string m_Folder;
  CWnd m_Main;
  std::unique_ptr<COverAlamDlg> m_Page;
  std::vector<std::string> m_Boxes;
};

TEST(AlarmListNames, DisplayNamesAsATable) {
  struct Case {
    const char* base;
    const char* name;
  } cases[] = {
      {"IED_LD_7_20240501_120000_005", "72024-05-01 12:00:00_005"},
      {"IED_LD_100_20240501_120001_000", "1002024-05-01 12:00:01_000"},
      {"X", "0"},
      {"a_b_c_d", "0"},
      {"ab_cd", "0"},
      {"IED_LD_12_short", "12IED_-LD-_1 _s:ho:rt_"},
  };
  for (const Case& c : cases) EXPECT_EQ(COverAlamDlg::MakeDisplayName(c.base), c.name) << c.base;
  EXPECT_TRUE(COverAlamDlg::GreaterByName("1002024-05-01 12:00:01_000", "992024-05-01 12:00:00_000"));
  EXPECT_TRUE(COverAlamDlg::GreaterByName("992024-05-01 12:00:00_000", "0"));
  EXPECT_FALSE(COverAlamDlg::GreaterByName("0", "0"));
}

TEST_F(AlarmListTest, RowsAreNewestFirstWithMalformedNamesLast) {
  Set("IED_LD_99_20240501_120000_000");
  Set("IED_LD_100_20240501_120001_000");
  Set("X");
  Set("a_b_c_d");
  Set("IED_LD_7_20240501_120000_005");
  Enter();
  EXPECT_EQ(Text(IDC_ALARM_COUNT_LABEL), "记录数:");
  EXPECT_EQ(Text(IDC_ALARM_COUNT), "5");
  EXPECT_EQ(Text(IDC_ALARM_COUNT_UNIT), "条");
  ASSERT_EQ(m_Page->GetList().GetItemCount(), 5);
  const char* times[5] = {"          2024-05-01 12:00:01_000       ", "          2024-05-01 12:00:00_005       ",
                          "          2024-05-01 12:00:00_000       ", "未知", "未知"};
  for (int r = 0; r < 5; ++r) {
    EXPECT_EQ(Cell(r, 0), "   " + std::to_string(r + 1));
    EXPECT_EQ(Cell(r, 1), times[r]) << r;
  }
  // Each row keeps its own event's path.
  EXPECT_EQ(m_Page->GetEventPaths()[0], m_Folder + "./IED_LD_100_20240501_120001_000");
  // Leaving the page empties the lists; the rows remain without texts and open nothing.
  m_Page->OnKillKeyFocus();
  EXPECT_EQ(m_Page->GetList().GetItemCount(), 5);
  EXPECT_EQ(Cell(0, 1), "");
  Select(0);
  m_Page->OnKeyOk();
  EXPECT_FALSE(m_Page->IsRecordViewShown());
}

TEST_F(AlarmListTest, LooksAsItsReference) {
  Set("IED_LD_99_20240501_120000_000");
  Set("IED_LD_100_20240501_120001_000");
  Set("X");
  Enter();
  Select(0);
  Pump();
  ExpectMatchesGolden(Crop(Desk().Frame(), {0, 0, 525, 480}), "alarm_list");
}

TEST_F(AlarmListTest, CounterAsATable) {
  struct Case {
    int sets;
    const char* count;
    int rows;
  } cases[] = {{0, "0", 0}, {1000, "1000", 1000}, {1001, "1000+", 1001}, {1500, "1000+", 1001}};
  int written = 0;
  for (const Case& c : cases) {
    for (; written < c.sets; ++written) Put(m_Folder + "IED_LD_" + std::to_string(written) + "_20240501_120000_000.DAT", "");
    m_Page->OnKillKeyFocus();
    m_Page->GetDlgItem(IDC_ALARM_COUNT_LABEL)->SetWindowText("");
    Enter();
    EXPECT_EQ(Text(IDC_ALARM_COUNT), c.count) << c.sets;
    EXPECT_EQ(m_Page->GetList().GetItemCount(), c.rows) << c.sets;
  }
}

TEST_F(AlarmListTest, NoFolderShowsAnEmptyList) {
  std::filesystem::remove_all(m_Folder);
  Enter();
  EXPECT_EQ(Text(IDC_ALARM_COUNT), "0");
  EXPECT_EQ(m_Page->GetList().GetItemCount(), 0);
}

TEST_F(AlarmListTest, ARefreshWhileTheLoaderWorksIsDropped) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> entered;
  m_Page->SetLoaderHook([&, released] {
    entered.set_value();
    released.wait();
  });
  m_Page->OnSetKeyFocus();
  entered.get_future().wait();
  EXPECT_TRUE(m_Page->IsLoaderBusy());
  m_Page->RefreshList();
  EXPECT_FALSE(m_Page->IsRefreshPending());
  m_Page->SetLoaderHook(nullptr);
  release.set_value();
  WaitLoaded();
}

TEST_F(AlarmListTest, OpeningARecordShowsTheViewerWithTheDurationOfTheInfoCopy) {
  struct Case {
    const char* mwl;  // null: no copy
    const char* duration;
  } cases[] = {{nullptr, "400 ms"}, {"10", "100 ms"}, {"abc", "400 ms"}, {"-5", "400 ms"}};
  const std::string name = "IED_LD_7_20240501_120000_005";
  Set(name);
  Enter();
  for (const Case& c : cases) {
    std::filesystem::remove(m_Device.StorageCard() + "COMTRADE_INFO/" + name + ".INF");
    if (c.mwl) Put(m_Device.StorageCard() + "COMTRADE_INFO/" + name + ".INF", std::string("[ComtradeEvent]\r\nMWL=") + c.mwl + "\r\n");
    Select(0);
    m_Page->OnKeyOk();
    Pump();
    ASSERT_TRUE(m_Page->IsRecordViewShown());
    EXPECT_TRUE(m_Page->GetViewer().IsWindowVisible());
    EXPECT_EQ(m_Page->GetEditState(), 1);
    EXPECT_EQ(m_Page->GetViewer().GetDlgItem(IDC_RECORD_DURATION_VALUE)->GetWindowText(), c.duration);
    EXPECT_EQ(m_Page->GetViewer().GetDlgItem(IDC_RECORD_TRIGGER_VALUE)->GetWindowText().substr(0, 8), "12:00:00");
    // Back closes the viewer and frees the three phases.
    m_Page->OnKeyCancel();
    EXPECT_FALSE(m_Page->IsRecordViewShown());
    EXPECT_FALSE(m_Page->GetViewer().IsShown());
    EXPECT_EQ(m_Page->GetEditState(), 0);
    EXPECT_EQ(m_Page->GetBuffer().m_pVoltage[0], nullptr);
  }
}

TEST_F(AlarmListTest, KeysReachTheViewerWhileItIsShown) {
  Set("IED_LD_7_20240501_120000_005");
  Enter();
  Select(0);
  m_Page->OnKeyOk();
  ASSERT_TRUE(m_Page->IsRecordViewShown());
  m_Page->OnKeyLeft();
  EXPECT_EQ(m_Page->GetViewer().GetFocusIndex(), 3);
  m_Page->OnKeyOk();
  Pump();
  EXPECT_FALSE(m_Page->GetViewer().IsVoltage());
  m_Page->OnKeyRight();
  EXPECT_EQ(m_Page->GetViewer().GetFocusIndex(), 0);
  // Hiding the page (the data center) closes the view.
  m_Page->ShowWindow(false);
  m_Page->CloseRecordView();
  EXPECT_FALSE(m_Page->IsRecordViewShown());
  EXPECT_EQ(m_Page->GetBuffer().m_pCurrent[2], nullptr);
}

TEST_F(AlarmListTest, MalformedSetsShowTheBoxOrADrawing) {
  const std::string longName(300, 'n');
  struct Case {
    const char* what;
    std::string cfg;
    std::string dat;
    std::string name;
    bool opens;
  } cases[] = {
      {"cut data", Cfg(2560), Dat(2560).substr(0, 1000), "a", false},
      {"empty data", Cfg(2560), "", "b", false},
      {"no configuration", "", Dat(100), "c", false},
      {"garbled configuration", "garbage\r\n\x01\x02", Dat(100), "d", false},
      {"absurd sample count", Cfg(2000000000), Dat(100), "e", false},
      {"huge multiplier", Cfg(256, "1e38"), Dat(256), "f", true},
      {"no rate record", Cfg(256, "0.5", false), Dat(256), "g", false},
      {"long path", Cfg(256), Dat(256), longName.substr(0, 250), false},
  };
  AnswerBoxes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(m_Folder);
    if (!c.cfg.empty()) Put(m_Folder + c.name + ".CFG", c.cfg);
    Put(m_Folder + c.name + ".DAT", c.dat);
    m_Page->OnKillKeyFocus();
    m_Page->GetDlgItem(IDC_ALARM_COUNT_LABEL)->SetWindowText("");
    Enter();
    ASSERT_EQ(m_Page->GetList().GetItemCount(), 1);
    m_Boxes.clear();
    Select(0);
    m_Page->OnKeyOk();
    Pump();
    EXPECT_EQ(m_Page->IsRecordViewShown(), c.opens);
    EXPECT_EQ(m_Boxes, c.opens ? std::vector<std::string>{} : std::vector<std::string>{"加载数据文件失败！"});
    EXPECT_FALSE(m_Page->IsLoaderBusy());
    m_Page->OnKeyCancel();
  }
}

}  // namespace
