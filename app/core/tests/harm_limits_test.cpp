#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/harm_limits.h"

namespace {

// Rows of the standard's tables: kV, MVA, THD, odd, even, 24 currents.
std::vector<std::vector<float>> ReadStandardTable() {
  std::ifstream in(std::string(KX_ACQ_TEST_DATA) + "/gbt14549-1993.tsv");
  std::vector<std::vector<float>> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::vector<float> row;
    float v;
    while (fields >> v) row.push_back(v);
    rows.push_back(row);
  }
  return rows;
}

TEST(HarmLimitsTest, LevelsMatchThePublishedTables) {
  const auto rows = ReadStandardTable();
  ASSERT_EQ(rows.size(), 6u);
  for (int level = 0; level < kVoltLevelCount; ++level) {
    SCOPED_TRACE(level);
    // The 220 kV level has no row of its own: it takes the 110 kV limits at 2000 MVA.
    const std::vector<float>& row = rows[level < 6 ? level : 5];
    ASSERT_EQ(row.size(), 5u + kHarmCurLimitCount);
    EXPECT_EQ(GetRefShortCircuitCapacity(level), level < 6 ? row[1] : 2000.0f);
    EXPECT_EQ(GetThdVoltageLimit(level), row[2]);
    EXPECT_EQ(GetOddHarmVoltageLimit(level), row[3]);
    EXPECT_EQ(GetEvenHarmVoltageLimit(level), row[4]);
    const float* limits = GetHarmCurLimits(level);
    for (int i = 0; i < kHarmCurLimitCount; ++i) EXPECT_EQ(limits[i], row[5 + i]) << "order " << i + 2;
  }
}

TEST(HarmLimitsTest, LevelsOutsideTheTable) {
  for (int level : {-1, 7}) {
    EXPECT_EQ(GetThdVoltageLimit(level), 0.0f);
    EXPECT_EQ(GetOddHarmVoltageLimit(level), 0.0f);
    EXPECT_EQ(GetEvenHarmVoltageLimit(level), 0.0f);
    float limits[kHarmCurLimitCount] = {1.0f};
    EXPECT_EQ(ScaleHarmCurLimits(level, 50.0f, limits), 0);
    EXPECT_EQ(limits[0], 1.0f);
  }
}

TEST(HarmLimitsTest, ScalingFollowsTheMinimumShortCircuitCapacity) {
  // The standard's conversion: I_h = (S_k1 / S_k2) x I_hp.
  float limits[kHarmCurLimitCount];
  const float* reference = GetHarmCurLimits(2);
  std::copy(reference, reference + kHarmCurLimitCount, limits);
  ASSERT_EQ(ScaleHarmCurLimits(2, 50.0f, limits), 1);
  for (int i = 0; i < kHarmCurLimitCount; ++i) EXPECT_FLOAT_EQ(limits[i], reference[i] * 0.5f);
}

}  // namespace
