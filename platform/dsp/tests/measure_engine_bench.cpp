// One measurement record: 25 blocks of 8 channels, distorted three-phase signals off nominal, on a
// 50 Hz and a 60 Hz network (argument).
#include <benchmark/benchmark.h>

#include <vector>

#include "ce/time.h"
#include "loop/record_layout.h"
#include "measure_engine.h"
#include "signal_source.h"

static void BM_OneRecord(benchmark::State& state) {
  const auto nominal = static_cast<uint32_t>(state.range(0));
  loop::DspSettings settings;
  settings.frequency = nominal;
  settings.pt = 10;
  settings.ptRatio = 100;
  settings.ct = 1;
  settings.ctRatio = 40;
  loop::test::ThreePhase s = loop::test::Balanced(nominal * 0.996, 5770, 200, 20);
  for (int p = 0; p < 3; ++p) {
    s.channels[p].push_back({5, 300, 0});
    s.channels[4 + p].push_back({3, 20, 0});
  }
  loop::test::SignalSource source(s);
  std::vector<std::vector<int16_t>> seconds;
  for (int i = 0; i < 4; ++i) seconds.push_back(source.NextSecond());
  loop::MeasureEngine engine(settings);
  std::vector<uint32_t> record(loop::rec::kWords);
  SYSTEMTIME t{2026, 12, 4, 17, 10, 0, 0, 0};
  size_t i = 0;
  for (auto _ : state) {
    t.wSecond = static_cast<uint16_t>(i % 60);
    engine.Compute(seconds[i % seconds.size()].data(), t, record.data());
    benchmark::DoNotOptimize(record.data());
    ++i;
  }
}
BENCHMARK(BM_OneRecord)->Arg(50)->Arg(60)->Unit(benchmark::kMillisecond);
