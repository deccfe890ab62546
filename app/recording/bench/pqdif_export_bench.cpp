// One PQDIF export of 120 interval records, every row and channel enabled, compressed.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "recording/sts_to_pqdif.h"

namespace {

void BM_ExportOf120Records(benchmark::State& state) {
  char pattern[] = "/tmp/kx-pqdif-bench-XXXXXX";
  const char* dir = mkdtemp(pattern);
  if (dir == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string folder = std::string(dir) + "/";
  auto record = std::make_unique<StsRecord>();
  for (int w = 0; w < kStsValues; ++w) {
    record->minimum[w] = 0.9f * static_cast<float>(w);
    record->average[w] = static_cast<float>(w);
    record->maximum[w] = 1.1f * static_cast<float>(w);
    record->p95[w] = 1.05f * static_cast<float>(w);
  }
  PqdifExportSettings settings;
  settings.monitorName = "监测点名";
  settings.compress = 1;
  CStsToPqdif sts;
  sts.SetSettings(settings);
  sts.SetFolder(folder);
  sts.Init(60, 120);
  for (auto _ : state) {
    state.PauseTiming();
    for (int k = 0; k < 119; ++k) {
      record->time = SYSTEMTIME{2026, 12, 4, 17, static_cast<uint16_t>(k / 60), static_cast<uint16_t>(k % 60), 0, 0};
      sts.AppendOneRecord(*record, 1);
    }
    record->time.wMinute = 59;
    state.ResumeTiming();
    sts.AppendOneRecord(*record, 1);  // the 120th fills the rows and exports them
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_ExportOf120Records)->Unit(benchmark::kMillisecond);

}  // namespace
