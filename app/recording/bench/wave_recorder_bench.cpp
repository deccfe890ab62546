// The recorder's work per sample block in the sample hand-off thread: conversion by table
// lookup and the copy into the queue.
#include <benchmark/benchmark.h>

#include <memory>

#include "recording/wave_block_ring.h"
#include "recording/wave_convert.h"
#include "records/ad_sample_block.h"

namespace {

void BM_ConvertAndQueueBlock(benchmark::State& state) {
  const WAVECALIBPARAM param{{1.01f, 0.99f, 1.02f, 1.0f, 0.98f, 1.03f}, {3, -2, 1, 0, 5, -4}};
  CWaveCalibTable tables;
  if (!tables.Build(param)) {
    state.SkipWithError("no tables");
    return;
  }
  auto ring = CWaveBlockRing::Create();
  auto in = std::make_unique<AdSampleBlock>();
  for (int i = 0; i < kAdChannels * kAdBlockSamples; ++i) in->samples[i] = static_cast<int16_t>(i * 7);
  WaveSampleBlock out;
  const bool lineVolts = state.range(0) != 0;
  for (auto _ : state) {
    ConvertSampleBlock(&out, tables, *in, lineVolts);
    if (!ring->Put(out)) ring->TakeChunk(CWaveBlockRing::kChunkBlocks);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_ConvertAndQueueBlock)->Arg(0)->Arg(1);

void BM_BuildCalibTables(benchmark::State& state) {
  const WAVECALIBPARAM param{{1.01f, 0.99f, 1.02f, 1.0f, 0.98f, 1.03f}, {3, -2, 1, 0, 5, -4}};
  CWaveCalibTable tables;
  for (auto _ : state) benchmark::DoNotOptimize(tables.Build(param));
}
BENCHMARK(BM_BuildCalibTables);

}  // namespace
