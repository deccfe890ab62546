// The review pages in the running program (in-process, at the real pace of the converter, so
// that the pages keep up under sanitizers): a dip of L1 to 40 % for 500 ms (long enough to
// outlast reads a loaded machine loses) recorded by the core reaches the active transient alarm
// list through 0xA06 and opens in the viewer by keys and by a double tap; the viewer's buffer,
// titles and axes in all four button combinations equal what the independent C37.111 reader
// computes of the set. The file manager is walked with OK and "..".
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "board/panel.h"
#include "file_manager_dlg.h"
#include "foundation/param_mgr.h"
#include "over_alam_dlg.h"
#include "program_fixture.h"
#include "recording/wave_record_reader.h"

namespace {

constexpr const char* kScenario =
    "[signal]\nfrequency = 50.0\n"
    "[scale]\npt = 20\npt_ratio = 100\nct = 2\nct_ratio = 120\n"
    "[V1]\nrms = 5774\nphase = 0\n[V2]\nrms = 5774\nphase = -120\n[V3]\nrms = 5774\nphase = 120\n[VN]\nrms = 0\n"
    "[I1]\nrms = 300\nphase = -25\n[I2]\nrms = 300\nphase = -145\n[I3]\nrms = 300\nphase = 95\n[IN]\nrms = 0\n"
    "[events]\nevent = dip start=8 duration=0.5 level=40 channels=V1\n";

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
  const std::string command = std::string("/usr/bin/python3 ") + VIEWER_EXPECT_SCRIPT + " " + C37111_READER_DIR +
                              " '" + base + "' " + std::to_string(pre) + " " + std::to_string(post) + " 50 '" + info + "'";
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
      e.plots[f[1] + " " + f[2] + " " + f[3]] = {f[4], std::strtof(f[5].c_str(), nullptr), std::strtof(f[6].c_str(), nullptr)};
  }
  return e;
}

class ReviewPagesE2eTest : public screentest::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    board::Sampler().SetPace(board::SamplerPanel::Pace::RealTime);
  }
  void TearDown() override {
    ProgramTest::TearDown();
    board::Sampler().SetPace(board::SamplerPanel::Pace::Fast);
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
  WriteScenario(kScenario);
  StartProgram();
  OpenItem(74);
  ASSERT_EQ(Frame().GetKeyTargetWnd(), static_cast<gui::CWnd*>(&AlarmList()));
  // Entered before the dip with an empty list; the set arrives through 0xA06 while the page is
  // active.
  ASSERT_TRUE(WaitForRows(0));
  ASSERT_EQ(AlarmList().GetShownCount(), 0);
  ASSERT_TRUE(WaitForRows(1));
  const std::vector<std::string> paths = AlarmList().GetEventPaths();
  ASSERT_EQ(paths.size(), 1u);
  const std::string name = paths[0].substr(paths[0].find_last_of('/') + 1);
  EXPECT_EQ(AlarmList().GetList().GetItemText(0, 1),
            "          " + COverAlamDlg::MakeDisplayName(name).substr(COverAlamDlg::MakeDisplayName(name).size() - 23) +
                "       ");

  SYSPARAM sys{};
  CParamMgr::GetInstance()->GetSysParam(&sys);
  const std::string card = std::string(getenv("KX_DEVICE_DIR")) + "Storage Card/";
  const Expected e = ReadExpected(paths[0], card + "COMTRADE_INFO/" + name + ".INF", sys.PreTmms < 1 ? 4 : sys.PreTmms,
                                  sys.PstTmms < 1 ? 10 : sys.PstTmms);
  ASSERT_GT(e.samples, 256);

  // Down selects the first row, OK opens it.
  Press(KEY_DOWN);
  ASSERT_EQ(AlarmList().GetList().GetNextSelected(), 0);
  Press(KEY_OK);
  ASSERT_TRUE(AlarmList().IsRecordViewShown());
  ASSERT_TRUE(Viewer().IsWindowVisible());
  const CWaveDataBuffer& buffer = AlarmList().GetBuffer();
  ASSERT_EQ(buffer.m_SampleCount, e.samples);
  for (int p = 0; p < 3; ++p) {
    const std::vector<float> voltage(buffer.m_pVoltage[p].get(), buffer.m_pVoltage[p].get() + e.samples);
    const std::vector<float> current(buffer.m_pCurrent[p].get(), buffer.m_pCurrent[p].get() + e.samples);
    EXPECT_EQ(voltage, e.series.at("sample V " + std::to_string(p))) << p;
    EXPECT_EQ(current, e.series.at("sample A " + std::to_string(p))) << p;
    // The r.m.s. curve the viewer draws.
    const std::vector<float>& rms = e.series.at("rms V " + std::to_string(p));
    std::vector<float> drawn(rms.size());
    ASSERT_EQ(CShowTstRecordDlg::ComputeWindowRms(voltage.data(), drawn.data(), e.samples, int(rms.size()), 128, 64), 1);
    EXPECT_EQ(drawn, rms) << p;
  }
  // The dip: L1's smallest one-cycle value near 40 % of its largest.
  const std::vector<float>& l1 = e.series.at("rms V 0");
  const float largest = *std::max_element(l1.begin(), l1.end());
  EXPECT_NEAR(*std::min_element(l1.begin(), l1.end()) / largest, 0.40f, 0.02f);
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

TEST_F(ReviewPagesE2eTest, FileManagerLevelsWithOkAndUp) {
  WriteScenario(kScenario);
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
