// The transient alarm list over a card of hand-made COMTRADE sets: row names and order, the
// counter, the loader's dropped refreshes, opening records into the viewer (duration from the
// COMTRADE_INFO copy), malformed sets and the record view's keys.
#include "screens/review/over_alam_dlg.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gui/desktop.h"
#include "page_fixture.h"
#include "review_test_support.h"

namespace {

using namespace gui;
using reviewtest::ComtradeCfg;
using reviewtest::ComtradeDat;
using reviewtest::Put;

class AlarmListTest : public screentest::PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    m_Card = DevicePath() + "Storage Card/";
    m_Folder = m_Card + "export/COMTRADE/";
    std::filesystem::create_directories(m_Folder);
    m_Page = &OpenPage<COverAlamDlg>([this](COverAlamDlg& p) { p.Init(MainWnd()); });
    Show(*m_Page);
  }
  void TearDown() override {
    Desk().SetIdleHook(nullptr);
    PageTest::TearDown();
  }
  std::string Set(const std::string& name, int samples = 2560) {
    Put(m_Folder + name + ".CFG", ComtradeCfg(samples));
    Put(m_Folder + name + ".DAT", ComtradeDat(samples));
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
  struct LoaderHold {
    std::promise<void> entered, release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> first{true};
  };
  // Enters the page and returns once the loader holds before its scan; the scan goes on once
  // `release` is set. Later scans pass.
  std::shared_ptr<LoaderHold> EnterWithTheLoaderHeld() {
    auto hold = std::make_shared<LoaderHold>();
    m_Page->SetLoaderHook([hold] {
      if (!hold->first.exchange(false)) return;
      hold->entered.set_value();
      hold->released.wait();
    });
    m_Page->OnSetKeyFocus();
    hold->entered.get_future().wait();
    return hold;
  }
  std::string Counter() { return Text(IDC_ALARM_COUNT_LABEL); }
  std::string Text(int id) { return ControlText(*m_Page, id); }
  std::string Cell(int row, int column) { return m_Page->GetList().GetItemText(row, column); }
  void Select(int row) {
    m_Page->GetList().SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }
  void AnswerBoxes() { reviewtest::AnswerBoxes(&m_Boxes); }
  std::string m_Card;
  std::string m_Folder;
  COverAlamDlg* m_Page = nullptr;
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
  ExpectMatchesGolden(Snapshot(*m_Page), "alarm_list");
}

// Entered as the data center enters it: shown in place of another page, then given the keys. The
// band, its title and the focus frame stay on the screen after the area under the other page
// was repainted.
TEST_F(AlarmListTest, EnteredInPlaceOfAnotherPageShowsItsBandAndFocusFrame) {
  Hide(*m_Page);
  CShowTstRecordDlg& other = OpenPage<CShowTstRecordDlg>([this](CShowTstRecordDlg& v) { v.Init(MainWnd()); });
  Show(other);
  other.ShowWindow(false);
  m_Page->ShowWindow(true);
  Enter();
  EXPECT_EQ(Pixel(*m_Page, 200, 0), Rgb(192, 193, 194));
  const Color above = Pixel(*m_Page, 200, 43);  // just above the frame: between the band's two ends
  EXPECT_TRUE(above.r > 159 && above.r < 192) << int(above.r);
  EXPECT_EQ(Pixel(*m_Page, 300, 45), Rgb(0, 80, 255));
  EXPECT_TRUE(FindText(*m_Page, "暂态事件列表 "));
}

TEST_F(AlarmListTest, CounterAsATable) {
  struct Case {
    int sets;
    const char* count;
    int rows;
  } cases[] = {{0, "0", 0}, {1000, "1000", 1000}, {1001, "1000+", 1001}, {1500, "1000+", 1001}};
  int written = 0;
  for (const Case& c : cases) {
    for (; written < c.sets; ++written)
      Put(m_Folder + "IED_LD_" + std::to_string(written) + "_20240501_120000_000.DAT", "");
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
  std::shared_ptr<LoaderHold> hold = EnterWithTheLoaderHeld();
  EXPECT_TRUE(m_Page->IsLoaderBusy());
  m_Page->RefreshList();
  EXPECT_FALSE(m_Page->IsRefreshPending());
  hold->release.set_value();
  WaitLoaded();
}

TEST_F(AlarmListTest, LeavingDuringAScanEndsItAfterTheNextWellFormedName) {
  for (int i = 0; i < 5; ++i) Set("IED_LD_" + std::to_string(i) + "_20240501_120000_000", 256);
  std::shared_ptr<LoaderHold> hold = EnterWithTheLoaderHeld();
  m_Page->OnKillKeyFocus();
  hold->release.set_value();
  WaitLoaded();
  EXPECT_EQ(Text(IDC_ALARM_COUNT), "1");
  EXPECT_EQ(m_Page->GetList().GetItemCount(), 1);
}

// Sets written by another thread while the page refreshes and opens rows: every published row
// keeps its own event's path and name, and an open either shows the record or the box.
TEST_F(AlarmListTest, SetsWrittenDuringRefreshesGiveNoTornRow) {
  constexpr int kSets = 120;
  std::atomic<bool> written{false};
  std::thread writer([&] {
    for (int i = 0; i < kSets; ++i) {
      char name[64];
      std::snprintf(name, sizeof name, "IED_LD_%d_20240501_12%02d%02d_000", i, i / 60, i % 60);
      Set(name, 256);
    }
    written = true;
  });
  AnswerBoxes();
  // The last pass starts after the writer ended and lists every set.
  for (bool last = false; !last;) {
    last = written.load();
    m_Page->GetDlgItem(IDC_ALARM_COUNT_LABEL)->SetWindowText("");
    Enter();
    const std::vector<std::string> paths = m_Page->GetEventPaths();
    const std::vector<std::string> names = m_Page->GetDisplayNames();
    ASSERT_EQ(paths.size(), names.size());
    ASSERT_EQ(m_Page->GetList().GetItemCount(), static_cast<int>(paths.size()));
    for (size_t r = 0; r < paths.size(); ++r) {
      EXPECT_EQ(COverAlamDlg::MakeDisplayName(paths[r].substr(paths[r].find_last_of('/') + 1)), names[r]) << r;
      if (r > 0) {
        EXPECT_FALSE(COverAlamDlg::GreaterByName(names[r], names[r - 1])) << r;
      }
    }
    if (paths.empty()) continue;
    Select(static_cast<int>(paths.size()) / 2);
    m_Page->OnKeyOk();
    Pump();
    m_Page->OnKeyCancel();
    EXPECT_FALSE(m_Page->IsLoaderBusy());
  }
  writer.join();
  EXPECT_EQ(Text(IDC_ALARM_COUNT), std::to_string(kSets));
}

// The loader is no longer busy once it has published its lists, before this thread shows them:
// a refresh asked from then on scans again instead of being dropped as if a scan were running.
TEST_F(AlarmListTest, ScanIsOverOnceItsListsArePublished) {
  Set("IED_LD_1_20240501_120000_000");
  m_Page->OnSetKeyFocus();
  // The loader's send to this thread stays unanswered until WaitLoaded.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (m_Page->GetEventPaths().empty() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  ASSERT_EQ(1u, m_Page->GetEventPaths().size());
  EXPECT_FALSE(m_Page->IsLoaderBusy());
  WaitLoaded();
  EXPECT_EQ(Text(IDC_ALARM_COUNT), "1");
}

// The program ends (F4) while the loader scans: the page's destruction waits for it, answering
// its sends, and nothing is left running.
TEST_F(AlarmListTest, DestroyedDuringAScanEndsTheLoaderCleanly) {
  for (int i = 0; i < 1500; ++i) Put(m_Folder + "IED_LD_" + std::to_string(i) + "_20240501_120000_000.DAT", "");
  EnterWithTheLoaderHeld()->release.set_value();
  m_Page->DestroyWindow();
  EXPECT_FALSE(m_Page->IsWindow());
  EXPECT_FALSE(m_Page->IsLoaderBusy());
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
    std::filesystem::remove(m_Card + "COMTRADE_INFO/" + name + ".INF");
    if (c.mwl) Put(m_Card + "COMTRADE_INFO/" + name + ".INF", std::string("[ComtradeEvent]\r\nMWL=") + c.mwl + "\r\n");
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
      {"cut data", ComtradeCfg(2560), ComtradeDat(2560).substr(0, 1000), "a", false},
      {"empty data", ComtradeCfg(2560), "", "b", false},
      {"no configuration", "", ComtradeDat(100), "c", false},
      {"garbled configuration", "garbage\r\n\x01\x02", ComtradeDat(100), "d", false},
      {"absurd sample count", ComtradeCfg(2000000000), ComtradeDat(100), "e", false},
      {"huge multiplier", ComtradeCfg(256, "1e38"), ComtradeDat(256), "f", true},
      {"no rate record", ComtradeCfg(256, "0.5", false), ComtradeDat(256), "g", false},
      {"long path", ComtradeCfg(256), ComtradeDat(256), longName.substr(0, 250), false},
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
