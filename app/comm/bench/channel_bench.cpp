// Cost of the data image fillers per update: the real-time block from one measurement record
// (every third record, once a second per channel) and the four statistics blocks of an interval.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "calvex.h"
#include "comm/communication_manager.h"
#include "fake_protocol_plugin.h"
#include "records/measure_record.h"

namespace {

namespace fs = std::filesystem;

// A program folder with the shipped configuration, for the configuration store.
struct ProgramDir {
  ProgramDir() {
    char pattern[] = "/tmp/kxchannel-bench-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    path = pattern;
    fs::copy(KX_CONFIG_DIR, path, fs::copy_options::recursive);
    setenv("KX_PROGRAM_DIR", path.c_str(), 1);
  }
  ~ProgramDir() { fs::remove_all(path); }
  fs::path path;
};

struct AttachedChannel {
  AttachedChannel() {
    fakeplugin::g_Plugin = &plugin;
    channel.AttachProtocol(nullptr);
  }
  ProgramDir dir;
  CFakeProtocolPlugin plugin;
  CommunicationManager channel{fakeplugin::Exports()};
};

void BM_PushRealData2Comm(benchmark::State& state) {
  AttachedChannel attached;
  auto record = std::make_unique<MeasureRecord>();
  for (uint32_t w = 0; w < mr::kWords; ++w) record->SetFloat(w, 1.0f + 0.001f * static_cast<float>(w % 977));
  float ratio[3][50];
  float phase[3][50];
  harmonic_analyzer analyzer[3] = {};
  pq_context pq{};
  for (int p = 0; p < 3; ++p) {
    for (int h = 0; h < 50; ++h) ratio[p][h] = phase[p][h] = 0.5f * h;
    analyzer[p].harmonic_count = 50;
    analyzer[p].harmonic_ratio = ratio[p];
    analyzer[p].phase = phase[p];
    pq.voltage_harmonics[p] = &analyzer[p];
  }
  float frequency = 50.0f;
  for (auto _ : state) {
    frequency = frequency == 50.0f ? 50.1f : 50.0f;
    attached.channel.PushRealData2Comm(record.get(), &pq, frequency);
    attached.plugin.codes.clear();
  }
}
BENCHMARK(BM_PushRealData2Comm);

void BM_PushStatisticsData2Comm(benchmark::State& state) {
  AttachedChannel attached;
  std::vector<float> payload(mr::kStatBlockWords, 1.5f);
  std::vector<float> aggregate(4 * 312, 2.5f);
  for (auto _ : state) {
    attached.channel.PushStatisticsData2Comm(payload.data(), aggregate.data());
    attached.plugin.codes.clear();
  }
}
BENCHMARK(BM_PushStatisticsData2Comm);

}  // namespace
