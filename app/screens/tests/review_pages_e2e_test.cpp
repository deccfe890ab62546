// The review pages in the running program (in-process): the transient alarm list entered at the
// real pace before a dip of L1 to 40 % for 100 ms, which runs at fast pace (no converter read
// lost) until the core has written its set; the set reaches the page through 0xA06 and opens in
// the viewer by keys and by a double tap; the viewer's buffer, titles and axes in all four button
// combinations equal what the independent C37.111 reader computes of the set. Keys and taps run
// at the real pace, so that the pages keep up under sanitizers on a loaded machine. Voltage events
// of minutes show their whole duration in the viewer. The file manager is walked with OK and "..".
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "board/panel.h"
#include "screens/review/file_manager_dlg.h"
#include "shell/main_frame_dlg.h"
#include "foundation/param_mgr.h"
#include "screens/review/over_alam_dlg.h"
#include "program_fixture.h"
#include "recording/wave_record_reader.h"

namespace {

constexpr const char* kHealthy =
    "[signal]\nfrequency = 50.0\n"
    "[scale]\npt = 20\npt_ratio = 100\nct = 2\nct_ratio = 120\n"
    "[V1]\nrms = 5774\nphase = 0\n[V2]\nrms = 5774\nphase = -120\n[V3]\nrms = 5774\nphase = 120\n[VN]\nrms = 0\n"
    "[I1]\nrms = 300\nphase = -25\n[I2]\nrms = 300\nphase = -145\n[I3]\nrms = 300\nphase = 95\n[IN]\nrms = 0\n";
// Late enough for the page to be entered at the real pace first.
constexpr const char* kDip = "[events]\nevent = dip start=20 duration=0.1 level=40 channels=V1\n";

// What viewer_expect.py prints of a set.
struct Expected {
  int samples = 0;
  std::string trigger, duration;
  std::map<std::string, std::vector<float>> series;  // "sample V 0", "rms A 2"
  struct Plot {
    std::string title;
    float low = 0, top = 0;
  };
  std::map<std::string, Plot> plots;  // "rms V 0", "wave A 2"
};

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  for (std::string f; std::getline(in, f, '\t');) fields.push_back(f);
  return fields;
}

Expected ReadExpected(const std::string& base, const std::string& info, int pre, int post) {
  const std::string command = std::string("/usr/bin/python3 ") + VIEWER_EXPECT_SCRIPT + " " + C37111_READER_DIR + " '" +
                              base + "' " + std::to_string(pre) + " " + std::to_string(post) + " 50 '" + info + "'";
  Expected e;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return e;
  std::string text;
  char chunk[65536];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) text.append(chunk, n);
  EXPECT_EQ(pclose(pipe), 0) << command;
  std::stringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const std::vector<std::string> f = Fields(line);
    if (f.size() < 2) continue;
    if (f[0] == "samples") e.samples = std::atoi(f[1].c_str());
    if (f[0] == "trigger") e.trigger = f[1];
    if (f[0] == "duration") e.duration = f[1];
    if ((f[0] == "sample" || f[0] == "rms") && f.size() >= 3) {
      std::vector<float>& values = e.series[f[0] + " " + f[1] + " " + f[2]];
      for (size_t i = 3; i < f.size(); ++i) values.push_back(std::strtof(f[i].c_str(), nullptr));
    }
    if (f[0] == "plot" && f.size() == 7)
      e.plots[f[1] + " " + f[2] + " " + f[3]] = {f[4], std::strtof(f[5].c_str(), nullptr),
                                                 std::strtof(f[6].c_str(), nullptr)};
  }
  return e;
}

class ReviewPagesE2eTest : public screentest::ProgramTest {
 protected:
  void TearDown() override {
    ProgramTest::TearDown();
    board::ResetDevices();
  }
  COverAlamDlg& AlarmList() { return *Center().GetAlarmListPage(); }
  CShowTstRecordDlg& Viewer() { return AlarmList().GetViewer(); }
  // Runs the program (its messages and the loader's sends) until `done` holds; false after
  // `timeoutMs` of real time.
  bool RunUntil(const std::function<bool()>& done, int timeoutMs = 120000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      WaitForNotices(Frame(), gui::WM_APP + 0x3FF, 1, 50);
    }
    return true;
  }
  // Runs the program until the main window takes 0xA06 (a COMTRADE set written) and dispatches
  // it at the real pace; false after `timeoutMs`.
  bool WaitForComtradeNotice(int timeoutMs = 120000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    gui::Msg msg;
    while (std::chrono::steady_clock::now() < end && Desk().GetMessage(&msg)) {
      const bool written = msg.hwnd == Frame().GetHandle() && msg.message == WM_REFRESH_ALARM_LIST;
      if (written) board::Sampler().SetPace(board::SamplerPanel::Pace::RealTime);
      Desk().DispatchMessage(msg);
      if (written) return true;
    }
    return false;
  }
  // The alarm list shows `rows` rows or more, its counter written.
  bool WaitForRows(int rows) {
    return RunUntil([&] {
      return AlarmList().GetShownCount() >= rows && !AlarmList().IsLoaderBusy() &&
             AlarmList().GetDlgItem(IDC_ALARM_COUNT_LABEL)->GetWindowText() == "记录数:";
    });
  }
  gui::Point Centre(const gui::CWnd& control) {
    const gui::Rect r = control.GetWindowRect();
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  void DoubleTap(gui::Point p) {
    TapAt(p);
    TapAt(p);
  }
  // The viewer's three plots against the reader, in its current mode and quantity.
  void ExpectPlots(const Expected& e) {
    const std::string mode = Viewer().IsRmsMode() ? "rms " : "wave ";
    const std::string unit = Viewer().IsVoltage() ? "V " : "A ";
    for (int p = 0; p < 3; ++p) {
      const std::string key = mode + unit + std::to_string(p);
      SCOPED_TRACE(key);
      ASSERT_TRUE(e.plots.count(key));
      const Expected::Plot& plot = e.plots.at(key);
      EXPECT_EQ(Viewer().GetPlot(p).GetTitle(), plot.title);
      EXPECT_EQ(Viewer().GetPlot(p).GetYMin(), plot.low);
      EXPECT_EQ(Viewer().GetPlot(p).GetYMax(), plot.top);
    }
  }
};

TEST_F(ReviewPagesE2eTest, ARecordedDipOpensInTheViewerAsTheIndependentReaderReadsIt) {
  WriteScenario(std::string(kHealthy) + kDip);
  board::Sampler().SetPace(board::SamplerPanel::Pace::RealTime);
  StartProgram();
  OpenItem(74);
  ASSERT_EQ(Frame().GetKeyTargetWnd(), static_cast<gui::CWnd*>(&AlarmList()));
  // Entered with an empty list; the set of the dip arrives through 0xA06 while the page is active.
  ASSERT_TRUE(WaitForRows(0));
  ASSERT_EQ(AlarmList().GetShownCount(), 0);
  board::Sampler().SetPace(board::SamplerPanel::Pace::Fast);
  ASSERT_TRUE(WaitForComtradeNotice());
  ASSERT_TRUE(WaitForRows(1));
  const std::string first = AlarmList().GetEventPaths().at(0);
  const std::string firstName = first.substr(first.find_last_of('/') + 1);
  const std::string shown = COverAlamDlg::MakeDisplayName(firstName);
  EXPECT_EQ(AlarmList().GetList().GetItemText(0, 1), "          " + shown.substr(shown.size() - 23) + "       ");

  // Down selects the first row, OK opens it.
  Press(KEY_DOWN);
  ASSERT_EQ(AlarmList().GetList().GetNextSelected(), 0);
  Press(KEY_OK);
  ASSERT_TRUE(AlarmList().IsRecordViewShown());
  ASSERT_TRUE(Viewer().IsWindowVisible());
  const CWaveDataBuffer& buffer = AlarmList().GetBuffer();
  const std::string trigger = Viewer().GetDlgItem(IDC_RECORD_TRIGGER_VALUE)->GetWindowText();

  // The reader's view of every listed set (the core may have written another one meanwhile): the
  // opened one is the set of that trigger time; the dip's set shows L1 near 40 % of its largest.
  SYSPARAM sys{};
  CParamMgr::GetInstance()->GetSysParam(&sys);
  const std::string card = std::string(getenv("KX_DEVICE_DIR")) + "Storage Card/";
  Expected e;
  bool dipSeen = false;
  for (const std::string& path : AlarmList().GetEventPaths()) {
    const std::string name = path.substr(path.find_last_of('/') + 1);
    Expected set = ReadExpected(path, card + "COMTRADE_INFO/" + name + ".INF", sys.PreTmms < 1 ? 4 : sys.PreTmms,
                                sys.PstTmms < 1 ? 10 : sys.PstTmms);
    const std::vector<float>& l1 = set.series["rms V 0"];
    if (!l1.empty())
      dipSeen |=
          std::fabs(*std::min_element(l1.begin(), l1.end()) / *std::max_element(l1.begin(), l1.end()) - 0.40f) < 0.02f;
    if (e.samples == 0 && set.trigger == trigger && set.samples == buffer.m_SampleCount) e = std::move(set);
  }
  EXPECT_TRUE(dipSeen);
  ASSERT_GT(e.samples, 256) << "no listed set was opened at " << trigger;
  for (int p = 0; p < 3; ++p) {
    const std::vector<float> voltage(buffer.m_pVoltage[p].get(), buffer.m_pVoltage[p].get() + e.samples);
    const std::vector<float> current(buffer.m_pCurrent[p].get(), buffer.m_pCurrent[p].get() + e.samples);
    EXPECT_EQ(voltage, e.series.at("sample V " + std::to_string(p))) << p;
    EXPECT_EQ(current, e.series.at("sample A " + std::to_string(p))) << p;
    // The r.m.s. curve the viewer draws.
    const std::vector<float>& rms = e.series.at("rms V " + std::to_string(p));
    std::vector<float> drawn(rms.size());
    ASSERT_EQ(CShowTstRecordDlg::ComputeWindowRms(voltage.data(), drawn.data(), e.samples, int(rms.size()), 128, 64),
              1);
    EXPECT_EQ(drawn, rms) << p;
  }
  EXPECT_EQ(Viewer().GetDlgItem(IDC_RECORD_TRIGGER_VALUE)->GetWindowText(), e.trigger);
  EXPECT_EQ(Viewer().GetDlgItem(IDC_RECORD_DURATION_VALUE)->GetWindowText(), e.duration);

  // The four combinations by keys: r.m.s. of voltage, then current, waveform of current, of voltage.
  ExpectPlots(e);
  for (int i = 0; i < 3; ++i) Press(KEY_RIGHT);
  Press(KEY_OK);
  ASSERT_FALSE(Viewer().IsVoltage());
  ExpectPlots(e);
  Press(KEY_LEFT);
  Press(KEY_LEFT);
  Press(KEY_OK);
  ASSERT_FALSE(Viewer().IsRmsMode());
  ExpectPlots(e);
  Press(KEY_RIGHT);
  Press(KEY_OK);
  ASSERT_TRUE(Viewer().IsVoltage());
  ExpectPlots(e);
  // And by taps: r.m.s., then current.
  TapAt(Centre(Viewer().GetButton(0)));
  ASSERT_TRUE(Viewer().IsRmsMode());
  ExpectPlots(e);
  TapAt(Centre(Viewer().GetButton(3)));
  ASSERT_FALSE(Viewer().IsVoltage());
  ExpectPlots(e);

  // Back closes the viewer, back again returns the keys to the tree.
  Press(KEY_BACK);
  EXPECT_FALSE(AlarmList().IsRecordViewShown());
  EXPECT_EQ(Frame().GetKeyTargetWnd(), static_cast<gui::CWnd*>(&AlarmList()));
  Press(KEY_BACK);
  EXPECT_EQ(Frame().GetKeyTargetWnd(), static_cast<gui::CWnd*>(&Frame().GetNaviTree()));

  // Entered again, a double tap on the row opens it.
  OpenItem(74);
  ASSERT_TRUE(WaitForRows(1));
  const gui::Rect row = AlarmList().GetList().GetItemRect(0);
  DoubleTap(AlarmList().GetList().ClientToScreen({(row.left + row.right) / 2, (row.top + row.bottom) / 2}));
  EXPECT_TRUE(AlarmList().IsRecordViewShown());
  Press(KEY_BACK);
  EXPECT_FALSE(Viewer().IsWindowVisible());
}

// A voltage event longer than the event's long history: the viewer's duration text is its whole
// length.
struct LongEvent {
  const char* name;
  const char* line;  // the scenario's event
  double seconds;
};

void PrintTo(const LongEvent& e, std::ostream* os) { *os << e.name; }

class LongEventDuration : public ReviewPagesE2eTest, public ::testing::WithParamInterface<LongEvent> {};

TEST_P(LongEventDuration, TheViewerShowsTheWholeDuration) {
  WriteScenario(std::string(kHealthy) + "[events]\n" + GetParam().line + "\n");
  StartProgram();
  ASSERT_TRUE(WaitForComtradeNotice());
  OpenItem(74);
  ASSERT_TRUE(WaitForRows(1));
  Press(KEY_DOWN);
  Press(KEY_OK);
  ASSERT_TRUE(AlarmList().IsRecordViewShown());
  const std::string text = Viewer().GetDlgItem(IDC_RECORD_DURATION_VALUE)->GetWindowText();
  ASSERT_EQ(text.substr(text.find(' ')), " ms");
  EXPECT_NEAR(std::atol(text.c_str()) / 1000.0, GetParam().seconds, 0.021) << text;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, LongEventDuration,
                         ::testing::Values(LongEvent{"Dip70s", "event = dip start=20 duration=70 level=60", 70},
                                           LongEvent{"Interruption3min", "event = interruption start=20 duration=180",
                                                     180}),
                         [](const ::testing::TestParamInfo<LongEvent>& row) { return std::string(row.param.name); });

TEST_F(ReviewPagesE2eTest, FileManagerLevelsWithOkAndUp) {
  WriteScenario(kHealthy);
  board::Sampler().SetPace(board::SamplerPanel::Pace::RealTime);
  StartProgram();
  OpenItem(81);
  CFileManagerDlg& page = *Center().GetFileManagerPage();
  ASSERT_EQ(Frame().GetKeyTargetWnd(), static_cast<gui::CWnd*>(&page));
  ASSERT_EQ(page.GetLevel(), 1);
  ASSERT_EQ(page.GetRowTexts().size(), 4u);
  auto selectRow = [&](int target) {
    for (int i = 0; i < 8 && page.GetList().GetNextSelected() != target; ++i)
      Press(page.GetList().GetNextSelected() < target ? KEY_DOWN : KEY_UP);
    ASSERT_EQ(page.GetList().GetNextSelected(), target);
  };
  selectRow(1);  // 暂态告警
  Press(KEY_OK);
  ASSERT_EQ(page.GetLevel(), 2);
  EXPECT_EQ(page.GetList().GetItemText(0, 0), "..");
  EXPECT_EQ(page.GetDlgItem(IDC_FM_STATUS)->GetWindowText(), "返回上一层");
  Press(KEY_OK);  // ".."
  EXPECT_EQ(page.GetLevel(), 1);
  EXPECT_EQ(page.GetList().GetNextSelected(), 1);
  EXPECT_EQ(page.GetDlgItem(IDC_FM_STATUS)->GetWindowText(), "当前路径：\n/Storage Card/export/COMTRADE/");
  Press(KEY_BACK);
  EXPECT_EQ(Frame().GetKeyTargetWnd(), static_cast<gui::CWnd*>(&Frame().GetNaviTree()));
}

}  // namespace
