// Writing a PQDIF file the way the statistics writer does: a data source of 8 channels with a
// time series and a value series each, then observations of 250 values per series.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ce/debug.h"
#include "pqdif.h"

namespace {

constexpr int kChannels = 8;

void WriteFile(IPQDIFControl* c, const std::string& path, int observations, int values) {
  c->Open(path.c_str(), 1);
  PQDIFContainerInfo container;
  c->RecordCreateContainer(&container);
  c->WriteContainer();
  PQDIFDataSourceInfo ds;
  c->RecordCreateDataSource(&ds);
  for (int ch = 0; ch < kChannels; ++ch) {
    PQDIFChannelDefnInfo defn;
    c->DataSourceAddChannelDefn(0, &defn);
    PQDIFSeriesDefnInfo time;
    time.valueType = ID_SERIES_VALUE_TYPE_TIME;
    PQDIFSeriesDefnInfo val;
    val.valueType = ID_SERIES_VALUE_TYPE_VAL;
    c->DataSourceAddSeriesDefn(0, ch, &time);
    c->DataSourceAddSeriesDefn(0, ch, &val);
  }
  c->WriteDataSource(0);
  std::vector<REAL8> data(static_cast<size_t>(values));
  for (int i = 0; i < values; ++i) data[static_cast<size_t>(i)] = 220.0 + 0.01 * i;
  for (int o = 0; o < observations; ++o) {
    PQDIFObservationInfo obs;
    obs.triggerMethod = ID_TRIGGER_METH_PERIODIC;
    const int idx = c->RecordCreateObservation(0, &obs);
    for (int ch = 0; ch < kChannels; ++ch) {
      PQDIFChannelInstInfo inst;
      inst.channelDefnIdx = static_cast<UINT4>(ch);
      c->ObservationAddChannel(0, idx, &inst);
      PQDIFSeriesInstInfo s;
      s.values = data.data();
      s.valueCount = values;
      c->ObservationAddSeriesInst(0, idx, ch, &s);
      c->ObservationAddSeriesInst(0, idx, ch, &s);
    }
    c->WriteObservation(0, idx);
  }
  c->Close();
}

void BM_WriteObservations(benchmark::State& state) {
  auto previous = ce::SetDebugSink([](std::string_view) {});
  const std::string path = (std::filesystem::temp_directory_path() / "dovrel_bench.pqd").string();
  IPQDIFControl* c = GetPQDIFControl();
  const int observations = static_cast<int>(state.range(0));
  for (auto _ : state) WriteFile(c, path, observations, 250);
  state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(path));
  state.SetItemsProcessed(state.iterations() * observations);
  ReleasePQDIFControl(c);
  std::filesystem::remove(path);
  ce::SetDebugSink(previous);
}
BENCHMARK(BM_WriteObservations)->Arg(1)->Arg(96)->Unit(benchmark::kMillisecond);

}  // namespace
