#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "ce/sync.h"
#include "recording/wave_block_ring.h"
#include "recording/wave_calib_table.h"
#include "recording/wave_convert.h"

namespace {

struct CalibCase {
  int16_t raw;
  float gain;
  int16_t offset;
  int16_t expected;
};

// Hand-computed: x * gain - offset in single precision, truncated toward zero, low 16 bits.
const CalibCase kCalibCases[] = {
    {32767, 1.1f, 0, -29493},  // 36043.7 -> 36043 -> 36043 - 65536
    {1000, 1.0f, 0, 1000},
    {-1000, 1.5f, 10, -1510},
    {-3, 0.5f, 0, -1},  // -1.5 toward zero
    {3, 0.5f, 0, 1},
    {0, 1.0f, -5, 5},
    {-32768, 1.0f, 1, 32767},  // -32769 wraps
    {100, 0.29f, 0, 29},       // 28.999999 in double precision, 29.0 in single
    {1, std::numeric_limits<float>::quiet_NaN(), 0, 0},
    {1, std::numeric_limits<float>::infinity(), 0, 0},
    {32767, 1e30f, 0, 0},
};

TEST(WaveCalibTableTest, TablesHoldTheTruncatedLow16BitsOfEachChannelsGainAndOffset) {
  for (const CalibCase& c : kCalibCases) {
    EXPECT_EQ(CWaveCalibTable::Calibrate(c.raw, c.gain, c.offset), c.expected)
        << c.raw << " x " << c.gain << " - " << c.offset;
  }
  // Each table follows its own channel's values, indexed by the signed raw sample.
  WAVECALIBPARAM param{{1.1f, 1.0f, 1.5f, 0.5f, 0.5f, 1.0f}, {0, 0, 10, 0, 0, -5}};
  CWaveCalibTable tables;
  ASSERT_EQ(tables.Build(param), 1);
  const int16_t raws[6] = {32767, 1000, -1000, -3, 3, 0};
  const int16_t expected[6] = {-29493, 1000, -1510, -1, 1, 5};
  for (int t = 0; t < 6; ++t) EXPECT_EQ(tables.Lookup(t, raws[t]), expected[t]) << "table " << t;
  EXPECT_EQ(tables.Lookup(0, -32768), CWaveCalibTable::Calibrate(-32768, 1.1f, 0));
}

WaveSampleBlock Numbered(int n) {
  WaveSampleBlock block{};
  block.samples[0] = static_cast<int16_t>(n);
  return block;
}

TEST(WaveBlockRingTest, HoldsAtMost1499BlocksAndHandsThemOnInOrderAcrossTheWrap) {
  auto ring = CWaveBlockRing::Create();
  ASSERT_TRUE(ring);
  ce::Semaphore semaphore(0, 100);
  ring->SetSemaphore(&semaphore);
  for (int n = 0; n < 24; ++n) ASSERT_EQ(ring->Put(Numbered(n)), 1);
  EXPECT_EQ(semaphore.Count(), 0);  // fewer than 25 queued wake nobody
  EXPECT_EQ(ring->TakeChunk(25), 0);
  ASSERT_EQ(ring->Put(Numbered(24)), 1);
  EXPECT_EQ(semaphore.Count(), 1);
  int next = 25;
  while (ring->Put(Numbered(next)) == 1) ++next;
  EXPECT_EQ(next, 1499);
  EXPECT_EQ(ring->Count(), 1499u);
  EXPECT_EQ(semaphore.Count(), 100);  // releases beyond the maximum are ignored

  // Take 1490, refill past the end of the slots, then read everything back in order.
  int expected = 0;
  auto take = [&](int count) {
    ASSERT_EQ(ring->TakeChunk(count), 1);
    for (int i = 0; i < count; ++i) EXPECT_EQ(ring->Chunk()[i].samples[0], expected++);
  };
  for (int i = 0; i < 59; ++i) take(25);
  take(15);
  for (int i = 0; i < 30; ++i) ASSERT_EQ(ring->Put(Numbered(next++)), 1);
  EXPECT_EQ(ring->Count(), 39u);
  take(25);
  take(14);
  EXPECT_EQ(ring->Count(), 0u);
  EXPECT_EQ(ring->TakeChunk(1), 0);
  EXPECT_EQ(ring->TakeChunk(0), 0);
}

// Sample i of a 512-sample cycle, advanced by `advance` samples.
int16_t CycleSample(int i, int advance) {
  const int64_t at = ((static_cast<int64_t>(i) + advance) % 512 + 512) % 512;
  return static_cast<int16_t>(
      std::lround(20000.0 * std::sin(2.0 * std::numbers::pi * static_cast<double>(at) / 512.0)));
}

TEST(RotateSamplesTest, AdvancesTheCycleByTheAngle) {
  struct Row {
    double angle;
    int advance;  // samples
  };
  const Row rows[] = {{90, 128}, {-90, -128}, {450, 128},   {360, 0},   {0, 0},
                      {1, 1},    {120, 171},  {-120, -171}, {720.5, 1}, {-1e9, -1422222222}};
  constexpr int kCount = 1024;  // two cycles
  for (const Row& row : rows) {
    int16_t samples[kCount];
    for (int i = 0; i < kCount; ++i) samples[i] = CycleSample(i, 0);
    RotateSamples(samples, kCount, row.angle);
    for (int i = 0; i < kCount; ++i) ASSERT_EQ(samples[i], CycleSample(i, row.advance)) << row.angle << " at " << i;
  }
  int16_t one = 7;
  RotateSamples(&one, 1, 90);
  EXPECT_EQ(one, 7);
  int16_t samples[3] = {1, 2, 3};
  RotateSamples(samples, 3, std::nan(""));
  EXPECT_EQ(samples[0], 1);
}

}  // namespace
