// Writing COMTRADE file sets: one voltage event (six channels in one append) and one recording
// of eight channels appended block by block.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "comtrade.h"

namespace {

class CBenchSet {
 public:
  explicit CBenchSet(int channels, int samples)
      : m_Object(IComtrade::CreateObject()), m_Samples(static_cast<size_t>(channels) * samples) {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvex-bench-XXXXXX").string();
    m_Folder = std::string(mkdtemp(pattern.data())) + "/";
    m_Object->Init(nullptr, 1048576);
    m_Object->SetStationName("Substation 1");
    m_Object->SetRecDevId("KX420");
    m_Object->SetChannelCount(channels, 0);
    for (int ch = 0; ch < channels; ++ch) {
      ComtradeAnalogChannel rec;
      rec.index = ch + 1;
      rec.channelId.assign(1, 'U').append(std::to_string(ch));
      rec.unit.assign(1, 'V');
      rec.a = 0.0305f;
      rec.min = -32767;
      rec.max = 32767;
      rec.primary = rec.secondary = 1.0f;
      m_Object->SetAnalogChannel(ch, &rec);
    }
    for (size_t i = 0; i < m_Samples.size(); ++i) m_Samples[i] = static_cast<int16_t>(i * 37);
    m_Channels = channels;
    m_Count = samples;
  }
  ~CBenchSet() {
    m_Object->Release();
    delete m_Object;
    std::filesystem::remove_all(m_Folder);
  }

  // Points every channel at its samples from `first` on.
  void Attach(int first) {
    for (int ch = 0; ch < m_Channels; ++ch) {
      ComtradeChannelData d{&m_Samples[static_cast<size_t>(ch) * m_Count + first], 2};
      m_Object->SetAnalogData(ch, &d);
    }
  }

  IComtrade* Object() { return m_Object; }
  const std::string& Folder() const { return m_Folder; }

 private:
  IComtrade* m_Object;
  std::vector<int16_t> m_Samples;
  std::string m_Folder;
  int m_Channels = 0;
  int m_Count = 0;
};

// A voltage event: six channels, `samples` records in one append, then Save.
void BM_WriteVoltageEvent(benchmark::State& state) {
  const int samples = static_cast<int>(state.range(0));
  CBenchSet set(6, samples);
  SYSTEMTIME t{2026, 12, 4, 17, 3, 0, 0, 0};
  for (auto _ : state) {
    set.Object()->SetFileName(set.Folder(), "event");
    set.Object()->SetStartTime(&t);
    set.Object()->SetTriggerTime(&t);
    set.Attach(0);
    set.Object()->AppendSamples(6400.0f, samples, 1);
    if (set.Object()->Save() != 1) state.SkipWithError("Save failed");
  }
  state.SetBytesProcessed(state.iterations() * int64_t{samples} * 20);
}
BENCHMARK(BM_WriteVoltageEvent)->Arg(1280)->Arg(12800)->Unit(benchmark::kMillisecond);

// A recording: eight channels appended in blocks of 256 records, then Save.
void BM_WriteRecording(benchmark::State& state) {
  const int blocks = static_cast<int>(state.range(0));
  CBenchSet set(8, blocks * 256);
  for (auto _ : state) {
    set.Object()->SetFileName(set.Folder(), "rec");
    for (int b = 0; b < blocks; ++b) {
      set.Attach(b * 256);
      set.Object()->AppendSamples(6400.0f, 256, b == 0);
    }
    if (set.Object()->Save() != 1) state.SkipWithError("Save failed");
  }
  state.SetBytesProcessed(state.iterations() * int64_t{blocks} * 256 * 24);
}
BENCHMARK(BM_WriteRecording)->Arg(25)->Arg(250)->Unit(benchmark::kMillisecond);

}  // namespace
