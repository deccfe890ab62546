#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

#include "foundation/wire_conn_mgr.h"
#include "recording/percentile_select.h"
#include "recording/statistics_data.h"

namespace {

constexpr int kSampleSize = 1735;

// numpy's maximum, minimum, r.m.s. and 95 % value of a fixed series (data/statistics_reference.py).
struct Reference {
  int n = 0;
  int k = 0;
  std::vector<float> values;
  float maximum = 0, minimum = 0, rms = 0, percentile = 0;
};

Reference LoadReference() {
  Reference ref;
  std::ifstream in(STATISTICS_REFERENCE);
  in >> ref.n >> ref.k;
  ref.values.resize(static_cast<size_t>(ref.n));
  for (float& v : ref.values) in >> v;
  in >> ref.maximum >> ref.minimum >> ref.rms >> ref.percentile;
  EXPECT_TRUE(in) << "reference data unreadable";
  return ref;
}

TEST(StatisticsAccumulationTest, RowsMatchNumpyAndAbsentPhaseIsZero) {
  const Reference ref = LoadReference();
  ASSERT_EQ(ref.n, 257);
  CWireConnMgr::GetInstance()->InitMode(2, 1);  // L3 absent
  StatisTicsData stats(1);
  std::vector<float> sample(kSampleSize, 0.0f);
  for (int i = 0; i < ref.n; ++i) {
    const float v = ref.values[static_cast<size_t>(i)];
    sample[0] = v;                         // voltRms L1
    sample[1623 + 51 + 7] = v / 100;       // currHarm L2 order 7
    sample[1437] = -v;                     // voltUnbalance
    sample[1470 + 102] = 9.0f;             // voltThd L3, absent
    sample[1439] = static_cast<float>(i);  // total active power
    sample[1452 + 2] = 1.0f;               // power factor L3, absent
    stats.AddSample(sample.data(), 50.0f);
  }
  const float flicker[3] = {0.5f, 0.6f, 0.7f};
  stats.SetPst(flicker);
  stats.SetPlt(flicker);
  stats.Compute(ref.n);
  const CStatisticsRecord& r = stats.Record();
  EXPECT_EQ(r.voltRms[0][0], ref.maximum);
  EXPECT_EQ(r.voltRms[1][0], ref.rms);
  EXPECT_EQ(r.voltRms[2][0], ref.minimum);
  EXPECT_EQ(r.voltRms[3][0], ref.percentile);
  EXPECT_FLOAT_EQ(r.currHarm[3][1][2], ref.percentile / 100);
  EXPECT_FLOAT_EQ(r.currHarm[0][1][2], ref.maximum / 100);
  EXPECT_EQ(r.voltUnbalance[0], -ref.minimum);
  EXPECT_EQ(r.voltUnbalance[2], -ref.maximum);
  for (int row = 0; row < 4; ++row) EXPECT_EQ(r.voltThd[row][2], 0.0f);
  EXPECT_EQ(r.powerFactor[3], 0.0f);
  EXPECT_FLOAT_EQ(r.activePower[0], (ref.n - 1) / 2.0f);
  EXPECT_FLOAT_EQ(r.frequency, 50.0f);
  EXPECT_EQ(r.pst[2], -1.0f);
  EXPECT_EQ(r.pst[1], 0.6f);
  EXPECT_EQ(r.plt[2], 0.7f);

  stats.Reset();
  stats.SetPst(flicker);
  stats.Compute(0);
  EXPECT_EQ(stats.Record().voltRms[0][0], 0.0f);
  EXPECT_EQ(stats.Record().voltRms[3][0], 0.0f);
  EXPECT_EQ(stats.Record().frequency, 0.0f);
  EXPECT_EQ(stats.Record().pst[0], 0.5f);
  EXPECT_EQ(stats.Record().plt[0], -1.0f);
}

TEST(StatisticsAccumulationTest, SmallIntervalsAndOvercount) {
  CWireConnMgr::GetInstance()->InitMode(4, 1);
  std::vector<float> sample(kSampleSize, 0.0f);
  StatisTicsData stats(1);
  std::vector<int> order(40);
  std::iota(order.begin(), order.end(), 1);
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  for (int v : order) {
    sample[3 + 2] = static_cast<float>(v);  // currRms L3
    stats.AddSample(sample.data(), 50.0f);
  }
  stats.Compute(40);
  EXPECT_EQ(stats.Record().currRms[0][2], 40.0f);
  EXPECT_EQ(stats.Record().currRms[2][2], 1.0f);
  EXPECT_EQ(stats.Record().currRms[3][2], 38.0f);  // the 95 % value
  EXPECT_EQ(stats.Record().currRms[1][2], static_cast<float>(std::sqrt(553.5)));

  stats.Reset();
  sample[3 + 2] = -3.0f;
  stats.AddSample(sample.data(), 49.0f);
  stats.Compute(5);  // more than were added: only the one sample is read
  EXPECT_EQ(stats.Record().currRms[0][2], -3.0f);
  EXPECT_EQ(stats.Record().currRms[1][2], 3.0f);
  EXPECT_EQ(stats.Record().currRms[2][2], -3.0f);
  EXPECT_EQ(stats.Record().currRms[3][2], -3.0f);
}

TEST(PercentileSelectTest, EveryRankOfASeriesWithRepeats) {
  std::vector<float> values = {5, 1, 4, 4, 9, -2, 4, 7, 0, 4, 8, 3};
  std::vector<float> sorted = values;
  std::sort(sorted.begin(), sorted.end());
  const int32_t n = static_cast<int32_t>(values.size());
  for (int32_t k = 1; k <= n; ++k) {
    std::vector<float> work = values;
    EXPECT_EQ(SelectKth(work.data(), 0, n - 1, k), sorted[static_cast<size_t>(k - 1)]) << k;
  }
  std::vector<float> work = values;
  EXPECT_EQ(SelectKth(work.data(), 0, n - 1, 0), sorted[0]);
}

TEST(PercentileSelectTest, FloatGreaterIsStrictAndFalseForNaN) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float a, b;
    int expected;
  } rows[] = {{2, 1, 1},   {1, 2, 0},   {1, 1, 0},       {0.0f, -0.0f, 0},
              {nan, 0, 0}, {0, nan, 0}, {inf, 3e38f, 1}, {-inf, -3e38f, 0}};
  for (const auto& r : rows) EXPECT_EQ(FloatGreater(r.a, r.b), r.expected) << r.a << " > " << r.b;
}

}  // namespace
