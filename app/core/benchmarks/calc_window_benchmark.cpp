// One calculation window of the main program off the nominal frequency (49.8 Hz and 59.8 Hz):
// frequency measurement, resampling of eight channels and the calculation library's window.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "core/calc_window.h"

static void BM_CalcWindow(benchmark::State& state) {
  const auto nominal = static_cast<uint32_t>(state.range(0));
  const double f = nominal - 0.2;
  constexpr int kRaw = CCalcWindow::kRawSamples;
  std::vector<int16_t> volt(CCalcWindow::kChannels * kRaw), cur(CCalcWindow::kChannels * kRaw);
  for (int p = 0; p < 3; ++p) {
    for (int n = 0; n < kRaw; ++n) {
      const double w = 2 * M_PI * f * n / CCalcWindow::kRate - p * 2 * M_PI / 3;
      volt[p * kRaw + n] = static_cast<int16_t>(15000 * std::sin(w) + 500 * std::sin(3 * w));
      cur[p * kRaw + n] = static_cast<int16_t>(8000 * std::sin(w - 0.3) + 1500 * std::sin(5 * w));
    }
  }
  CCalcWindow window(nominal);
  if (!window.Ready()) {
    state.SkipWithError("calculation context not created");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(window.Run(volt.data(), cur.data()));
}
BENCHMARK(BM_CalcWindow)->Arg(50)->Arg(60)->Unit(benchmark::kMicrosecond);
