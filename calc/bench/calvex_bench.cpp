// One measurement window of the main program's configuration (4U4I, 512 points per cycle: 25600 Hz and
// 5120 points at 50 Hz, 30720 Hz and 6144 points at 60 Hz; wiring-type preprocessor 5) with every step
// on (flicker, rapid voltage change, powers, symmetrical components, phase, K-factor, displacement
// factor, half-cycle r.m.s., both transforms, and an IEEE 1459 calculator) against the eight channel
// transforms it contains. The signal is a composite three-phase one (third harmonic in the voltages,
// fifth in the currents); every iteration starts from it, as the preprocessor converts in place.
#include <algorithm>
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "calvex.h"
#include "channel_fft.h"

namespace {

constexpr uint32_t kPointsPerCycle = 512;

struct MainContext {
  const uint32_t nominal;
  const uint32_t n;  // points per channel: ten or twelve cycles
  pq_context_definition table[2] = {
      {{0, 1, 2, 3}, {0, 1, 2, 3}, "4U4I"},
      {{CALVEX_DEFINITION_END, 0, 0, 0}, {0, 0, 0, 0}, nullptr},
  };
  device_context_config config;
  device_context context{};
  wiring_type_preprocessor wiring{};
  ieee1459_power_calculator ieee{};
  std::vector<int16_t> voltage, current;  // the composite signal
  std::vector<int16_t> work_voltage, work_current;
  bool ready = false;

  explicit MainContext(uint32_t nominal_hz)
      : nominal(nominal_hz),
        n(nominal_hz / 5 * kPointsPerCycle),
        config{4,          4,           static_cast<float>(nominal_hz * kPointsPerCycle),
               n,          0.02093112f, 0.0004322601f,
               "KX420",    50,          50,
               50,         35,          {16, 16, 20, 0},
               nominal_hz, table},
        voltage(4 * n),
        current(4 * n),
        work_voltage(4 * n),
        work_current(4 * n) {
    for (uint32_t c = 0; c < 4; ++c)
      for (uint32_t k = 0; k < n; ++k) {
        const double w = 2 * M_PI * k / kPointsPerCycle - c * 2 * M_PI / 3;
        voltage[c * n + k] = static_cast<int16_t>(15000 * std::sin(w) + 500 * std::sin(3 * w));
        current[c * n + k] = static_cast<int16_t>(8000 * std::sin(w - 0.3) + 1500 * std::sin(5 * w));
      }
    ready = device_context_init(&context, &config) == CALVEX_OK;
    preproccessor_wiring_type_init(&wiring);
    preproccessor_wiring_type_set(&wiring, 5);
    ready = ready && device_context_add_preproccessor(&context, &wiring.head) == CALVEX_OK;
    ieee1459_power_calculator_init(&ieee);
    ieee.phase_point = ieee.line_point = &context.pq_contexts[0];
    ready = ready && pq_context_insert_calculator(&context.pq_contexts[0], &ieee.base) == CALVEX_OK;
  }
  ~MainContext() {
    if (ieee.base.owner != nullptr) pq_context_delete_calculator(ieee.base.owner, &ieee.base);
    ieee1459_power_calculator_destroy(&ieee);
    preproccessor_wiring_type_destroy(&wiring.head);
    device_context_destroy(&context);
  }
};

void BM_Window(benchmark::State &state) {
  MainContext m(static_cast<uint32_t>(state.range(0)));
  if (!m.ready) {
    state.SkipWithError("device_context_init failed");
    return;
  }
  for (auto _ : state) {
    for (uint32_t c = 0; c < 3; ++c) {
      device_context_set_voltage_scale(&m.context, c, 0.02093112f);
      device_context_set_current_scale(&m.context, c, 0.0004322601f);
    }
    device_context_set_nominal_voltage(&m.context, 398.36f);
    std::copy(m.voltage.begin(), m.voltage.end(), m.work_voltage.begin());
    std::copy(m.current.begin(), m.current.end(), m.work_current.begin());
    benchmark::DoNotOptimize(device_context_input_ex(&m.context, m.work_voltage.data(), 4 * m.n, m.work_current.data(),
                                                     4 * m.n, static_cast<float>(m.nominal)));
  }
}
BENCHMARK(BM_Window)->Arg(50)->Arg(60)->Unit(benchmark::kMicrosecond);

void BM_EightFfts(benchmark::State &state) {
  MainContext m(static_cast<uint32_t>(state.range(0)));
  if (!m.ready) {
    state.SkipWithError("device_context_init failed");
    return;
  }
  for (auto _ : state) {
    for (uint32_t c = 0; c < 4; ++c) {
      calvex::channel_fft_input(&m.context.voltage_fft[c], m.voltage.data() + c * m.n);
      calvex::channel_fft_input(&m.context.current_fft[c], m.current.data() + c * m.n);
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_EightFfts)->Arg(50)->Arg(60)->Unit(benchmark::kMicrosecond);

}  // namespace
