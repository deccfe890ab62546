// Throughput of the simulated converter in fast pace: one 2060-byte read per iteration with
// the shipped scenario (three phases with harmonics, flicker and an event list).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "board/driver.h"
#include "board/ioctl.h"
#include "board/panel.h"

namespace {

void BM_FastRead(benchmark::State& state) {
  std::ifstream file(KX_SHIPPED_SCENARIO);
  std::stringstream text;
  text << file.rdbuf();
  board::Scenario scenario;
  std::string error;
  if (!board::ParseScenario(text.str(), &scenario, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  board::Sampler().SetScenario(scenario);
  board::Sampler().SetPace(board::SamplerPanel::Pace::Fast);
  board::Handle h = board::Open("GPM1:");
  uint32_t enable = 0x8A01;
  board::IoControl(h, board::gpm::kSetControl, &enable, 4, nullptr, 0, nullptr);
  uint8_t buffer[board::gpm::kReadBytes];
  uint32_t got = 0;
  for (auto _ : state) {
    board::Read(h, buffer, sizeof(buffer), &got);
    benchmark::DoNotOptimize(buffer);
  }
  board::Close(h);
  // One read is 2.5 ms of signal: the ratio says how much faster than real time.
  state.counters["x_realtime"] =
      benchmark::Counter(0.0025 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FastRead);

}  // namespace
