// The statistics trend viewer over a card of daily statistics files, as the statistics review
// page hosts it: made from its template without a parent, placed over the page area, with a key
// target that counts the key-downs it gets and a notify window that counts the back messages.
// Expected series and captions come from the independent reader data/stat_series.py.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "page_fixture.h"
#include "screens/live/show_statistics_wave_ctrl.h"
#include "statistics_card.h"

namespace screentest {

// What data/stat_series.py reads of a day for a view.
struct ExpectedView {
  std::string start, end;
  std::vector<std::pair<int, int>> times;  // hour, minute
  std::vector<std::vector<float>> series;  // [series][point]
};

inline ExpectedView ReadExpectedOf(const std::string& path, const std::string& view, int phase, int index) {
  const std::string command = std::string("/usr/bin/python3 ") + STAT_SERIES_SCRIPT + " '" + path + "' " + view + " " +
                              std::to_string(phase) + " " + std::to_string(index);
  ExpectedView out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  std::string text;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0) << command;
  std::istringstream lines(text);
  std::getline(lines, out.start);
  std::getline(lines, out.end);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    int hour = 0, minute = 0;
    fields >> hour >> minute;
    out.times.emplace_back(hour, minute);
    std::vector<float> row;
    for (std::string v; fields >> v;) row.push_back(std::strtof(v.c_str(), nullptr));
    if (out.series.size() < row.size()) out.series.resize(row.size());
    for (size_t s = 0; s < row.size(); ++s) out.series[s].push_back(row[s]);
  }
  return out;
}

inline ExpectedView ReadExpected(const std::string& day, const std::string& view, int phase, int index) {
  return ReadExpectedOf(StatisticsFile(day), view, phase, index);
}

// A window that counts what reaches it.
class CountingWnd : public gui::CWnd {
 public:
  int keyDowns = 0;
  uint32_t lastKey = 0;
  int backMessages = 0;
  gui::LRESULT WindowProc(uint32_t msg, gui::WPARAM w, gui::LPARAM l) override {
    if (msg == WM_STATISTICS_VIEW_BACK) ++backMessages;
    return gui::CWnd::WindowProc(msg, w, l);
  }

 protected:
  void OnKeyDown(uint32_t key, uint32_t) override {
    ++keyDowns;
    lastKey = key;
  }
};

class StatisticsViewTest : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    ASSERT_TRUE(m_KeyTarget.CreateWindow(nullptr, {630, 470, 640, 480}, gui::WS_VISIBLE, 0));
    ASSERT_TRUE(m_Notify.CreateWindow(nullptr, {0, 0, 1, 1}, 0, 0));
    ASSERT_TRUE(m_View.Create(false));
    m_View.MoveWindow(kPageArea);
    m_View.Init(m_KeyTarget.GetHandle(), m_Notify.GetHandle());
    Pump();
  }
  void TearDown() override {
    m_View.DestroyWindow();
    m_KeyTarget.DestroyWindow();
    m_Notify.DestroyWindow();
    PageTest::TearDown();
  }
  void ShowView() {
    m_View.ShowWindow(true);
    m_View.BringToTop();
    Pump();
  }
  // The view's series and captions against the reader's, whose values the chart limits to its
  // scale as it draws them (every series drawn).
  void ExpectView(const ExpectedView& expected, int seriesCount) { ExpectView(m_View, expected, seriesCount); }
  void ExpectView(CShowStatisticsWaveCtrl& view, const ExpectedView& expected, int seriesCount) {
    EXPECT_EQ(ControlText(view, IDC_STAT_START_TIME), expected.start);
    EXPECT_EQ(ControlText(view, IDC_STAT_END_TIME).substr(0, expected.end.size()), expected.end);
    ASSERT_EQ(view.GetPointCount(), static_cast<int>(expected.times.size()));
    for (size_t i = 0; i < expected.times.size(); ++i) {
      EXPECT_EQ(view.GetTimes()[i].wHour, expected.times[i].first) << i;
      EXPECT_EQ(view.GetTimes()[i].wMinute, expected.times[i].second) << i;
    }
    EXPECT_EQ(view.GetSeriesCount(), seriesCount);
    const float low = view.GetChart().GetMin(), high = view.GetChart().GetMax();
    for (int s = 0; s < seriesCount && !expected.times.empty(); ++s) {
      const std::vector<float> shown = view.GetSeries(s);
      ASSERT_EQ(shown.size(), expected.times.size()) << "series " << s;
      for (size_t i = 0; i < shown.size(); ++i) {
        const float v = expected.series[static_cast<size_t>(s)][i];
        if (std::isnan(v)) EXPECT_TRUE(std::isnan(shown[i])) << "series " << s << " point " << i;
        else EXPECT_EQ(shown[i], std::clamp(v, low, high)) << "series " << s << " point " << i;
      }
    }
  }
  // Pixels of one colour in the chart's working picture.
  int CurvePixels(gui::Color c) {
    const gui::CBitmap& picture = m_View.GetChart().GetWorkingPicture();
    const gui::Size size = picture.GetSize();
    int n = 0;
    for (int y = 0; y < size.cy; ++y)
      for (int x = 0; x < size.cx; ++x) n += picture.GetPixel(x, y) == c;
    return n;
  }
  gui::CButton* Box(int id) { return dynamic_cast<gui::CButton*>(m_View.GetDlgItem(id)); }

  CountingWnd m_KeyTarget;
  CountingWnd m_Notify;
  CShowStatisticsWaveCtrl m_View;
};

}  // namespace screentest
