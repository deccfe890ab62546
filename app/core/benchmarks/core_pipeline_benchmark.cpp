// The whole acquisition core on the simulated board with the shipped configuration and its
// scenario: seconds of signal processed per second of wall time in fast pace, and the process's
// CPU use at real-time pace (percent of one core). The waveform recorder starts once per process:
// run one benchmark per process (--benchmark_filter).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "board/panel.h"
#include "board/scenario.h"
#include "core/data_center_interfaces.h"
#include "core/data_manager.h"
#include "foundation/param_mgr.h"
#include "record_counter.h"
#include "foundation/wire_conn_mgr.h"

namespace {

namespace fs = std::filesystem;

// Program folder (shipped configuration and DSP program) and device folder, both temporary.
struct Folders {
  Folders() {
    const fs::path base = fs::temp_directory_path() / ("kx-core-bench-" + std::to_string(getpid()));
    program = base / "program/";
    device = base / "device/";
    fs::create_directories(program);
    fs::create_directories(device / "Storage Card");
    for (const char* name : {"TKPQCfg.ini", "settingroup.ini", "device.icd", "protocol.ini", "loop.out"}) {
      fs::copy_file(fs::path(KX_CONFIG_DIR) / name, program / name);
    }
    setenv("KX_PROGRAM_DIR", program.c_str(), 1);
    setenv("KX_DEVICE_DIR", device.c_str(), 1);
    root = base;
  }
  ~Folders() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  fs::path root, program, device;
};

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto s = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return s(usage.ru_utime) + s(usage.ru_stime);
}

// Runs the core for `records` measurement records; returns {wall seconds, CPU seconds}.
std::pair<double, double> RunCore(board::SamplerPanel::Pace pace, int records) {
  static Folders folders;
  board::ResetDevices();
  board::Sampler().SetPace(pace);
  board::Scenario scenario;
  std::string error;
  board::LoadScenarioFile(std::string(KX_CONFIG_DIR) + "scenario.ini", &scenario, &error);
  board::Sampler().SetScenario(scenario);
  WIRECONNPARAM wiring{};
  CParamMgr::GetInstance()->GetWireConnParam(&wiring);
  CWireConnMgr::GetInstance()->InitMode(wiring.Category, wiring.SubConnectType);
  std::vector<uint8_t> staging(kStagingBytes);
  CLock stagingLock;
  auto reply = std::make_unique<MeasureRecord>();
  auto shared = std::make_unique<MeasureRecord>();
  DataManagerStart start;
  start.staging = staging.data();
  start.stagingLock = &stagingLock;
  start.dspReply = reply.get();
  start.sharedRecord = shared.get();
  CRecordCounter counter;
  CDataManager manager(&counter);
  if (!manager.Init(start)) return {0, 0};
  manager.SetCommunicationStarted();
  const auto t0 = std::chrono::steady_clock::now();
  const double cpu0 = CpuSeconds();
  manager.StartSampling();
  counter.WaitRecords(records);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double cpu = CpuSeconds() - cpu0;
  manager.Release();
  return {wall, cpu};
}

void BM_FastPace(benchmark::State& state) {
  constexpr int kSeconds = 60;
  for (auto _ : state) {
    const auto [wall, cpu] = RunCore(board::SamplerPanel::Pace::Fast, kSeconds);
    state.SetIterationTime(wall);
    state.counters["signal_s_per_s"] = kSeconds / wall;
    state.counters["cpu_s_per_signal_s"] = cpu / kSeconds;
  }
}
BENCHMARK(BM_FastPace)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void BM_RealTimeCpu(benchmark::State& state) {
  constexpr int kSeconds = 30;
  for (auto _ : state) {
    const auto [wall, cpu] = RunCore(board::SamplerPanel::Pace::RealTime, kSeconds);
    state.SetIterationTime(wall);
    state.counters["cpu_percent_of_one_core"] = 100.0 * cpu / wall;
  }
}
BENCHMARK(BM_RealTimeCpu)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
