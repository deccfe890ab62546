// The harmonic page's refresh costs: one spectrum refresh of the three charts and one fill of the
// largest table (50 values and 50 angles), each from a notice of new values.
#include <benchmark/benchmark.h>

#include <memory>

#include "gui/desktop.h"
#include "screens/live/harm_analy.h"
#include "foundation/lock.h"
#include "records/measure_record.h"
#include "shipped_config.h"

namespace {

// A headless desktop and the page on a record of plausible values.
struct PageBench {
  PageBench() {
    gui::CDesktop::Start(std::make_unique<gui::CHeadlessBackend>(), &clock);
    for (uint32_t w = 0; w < mr::kWords; ++w) record.SetFloat(w, float(w % 97) * 0.5f);
    page.Create(true);
    page.MoveWindow({0, 0, 525, 480});
    HarmonicScreenData data;
    data.record = {&record, &lock};
    page.Init(&data);
  }
  // One notice, past the refresh limit.
  void Refresh() {
    clock.Set(clock.NowMs() + kHarmMinRefreshMs);
    page.OnDataUpdate();
  }
  ~PageBench() {
    page.DestroyWindow();
    gui::CDesktop::Stop();
  }
  ShippedConfig config;
  gui::CTestClock clock;
  MeasureRecord record{};
  CLock lock;
  CHarmAnaly page;
};

void BM_SpectrumRefresh(benchmark::State& state) {
  PageBench bench;
  bench.page.ShowVoltageSpectrum();
  for (auto _ : state) bench.Refresh();
}
BENCHMARK(BM_SpectrumRefresh);

void BM_ValueTableFill(benchmark::State& state) {
  PageBench bench;
  bench.page.ShowVoltageTable();
  for (auto _ : state) bench.Refresh();
}
BENCHMARK(BM_ValueTableFill);

}  // namespace
