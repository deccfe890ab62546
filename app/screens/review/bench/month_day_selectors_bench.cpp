// Filling the month and day selectors from three years of daily files (1096 names).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>

#include "ui/combo_box_extend.h"
#include "gui/desktop.h"
#include "screens/review/month_day_selectors.h"
#include "temp_folder.h"

namespace {

void BM_FillSelectorsFromThreeYears(benchmark::State& state) {
  TempFolder folder("selectors-bench-");
  int days = 0;
  static const int kMonthDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int year = 2022; year <= 2024; ++year)
    for (int month = 1; month <= 12; ++month)
      for (int day = 1; day <= kMonthDays[month - 1] && days < 1096; ++day, ++days) {
        char name[16];
        std::snprintf(name, sizeof name, "%04d%02d%02d.soe", year, month, day);
        std::ofstream(folder / name) << "x";
      }
  gui::CTestClock clock;
  gui::CDesktop::Start(std::make_unique<gui::CHeadlessBackend>(), &clock);
  {
    gui::CWnd screen;
    screen.CreateWindow(nullptr, {0, 0, 640, 480}, gui::WS_VISIBLE, 0);
    CComboBoxExtend month, day;
    month.CreateWindow(&screen, {50, 20, 170, 50}, gui::WS_CHILD | gui::WS_VISIBLE, 1);
    day.CreateWindow(&screen, {187, 20, 287, 50}, gui::WS_CHILD | gui::WS_VISIBLE, 2);
    month.Initialize(5);
    day.Initialize(5);
    for (auto _ : state) {
      FillMonthEntries(month, folder.Path(), ".soe");
      month.SetCurSel(month.GetCount() - 1);
      FillDayEntries(day, folder.Path(), MonthKeyOf(month.GetCurSelText()));
    }
    if (month.GetCount() != 36) state.SkipWithError("not 36 months");
    screen.DestroyWindow();
  }
  gui::CDesktop::Stop();
}
BENCHMARK(BM_FillSelectorsFromThreeYears)->Unit(benchmark::kMillisecond);

}  // namespace
