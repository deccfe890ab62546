#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/working_block.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Staging channels 0-5 of block n: 50 Hz sines at 25,600 samples per second, channel c with
// amplitude 1000 (c + 1) and phase 120 degrees apart per phase.
std::vector<int16_t> Staging(int n, double amplitudeScale = 1.0) {
  std::vector<int16_t> s(8 * 1024, 0);
  for (int c = 0; c < 6; ++c) {
    for (int k = 0; k < 1024; ++k) {
      const double t = (n * 1024 + k) / 25600.0;
      s[c * 1024 + k] = static_cast<int16_t>(
          std::lround(1000.0 * (c + 1) * amplitudeScale * std::sin(2 * kPi * 50 * t - 2 * kPi / 3 * (c % 3))));
    }
  }
  return s;
}

TEST(WorkingBlockTest, HalfCycleValuesAreOneCycleRms) {
  CWorkingBlock block;
  float u[3][4], i[3][4];
  block.Build(Staging(0).data(), false);
  block.ComputeHalfCycleRms(2.0, 0.5, u, i);
  // First block: the tails are zero, so quarter 0 holds half a cycle of energy.
  EXPECT_NEAR(u[0][0], 1000.0 / 2 * 2.0, 2.0);
  EXPECT_NEAR(u[0][1], 1000.0 / std::sqrt(2.0) * 2.0, 2.0);
  block.Build(Staging(1).data(), false);
  block.ComputeHalfCycleRms(2.0, 0.5, u, i);
  for (int p = 0; p < 3; ++p) {
    for (int q = 0; q < 4; ++q) {
      EXPECT_NEAR(u[p][q], 1000.0 * (p + 1) / std::sqrt(2.0) * 2.0, 2.0);
      EXPECT_NEAR(i[p][q], 1000.0 * (p + 4) / std::sqrt(2.0) * 0.5, 0.5);
    }
  }
}

TEST(WorkingBlockTest, LiveWaveTakesEveryFourthSampleAndTheKeptTails) {
  CWorkingBlock block;
  const std::vector<int16_t> first = Staging(0);
  const std::vector<int16_t> second = Staging(1);
  block.Build(first.data(), false);
  block.Build(second.data(), false);
  const int16_t* live = block.LiveWave();
  EXPECT_EQ(live[0], second[0]);
  EXPECT_EQ(live[255], second[1020]);
  EXPECT_EQ(live[5 * 256 + 10], second[5 * 1024 + 40]);
  // Tails: the last 256 samples of the first block, every fourth.
  EXPECT_EQ(live[1536], first[768]);
  EXPECT_EQ(live[1536 + 5 * 64 + 63], first[5 * 1024 + 768 + 252]);
}

TEST(WorkingBlockTest, LineVoltagesAreKeptConvertedInTheTails) {
  CWorkingBlock block;
  const std::vector<int16_t> first = Staging(0);
  block.Build(first.data(), true);
  block.Build(Staging(1).data(), true);
  const int16_t* samples = block.Samples();
  // The appended tail of L1 is L1 - L2 of the previous block, not converted twice.
  EXPECT_EQ(samples[6144 + 10], static_cast<int16_t>(first[778] - first[1024 + 778]));
  // Currents stay phase values.
  EXPECT_EQ(samples[6144 + 3 * 256 + 10], first[3 * 1024 + 778]);
  float u[3][4], i[3][4];
  block.ComputeHalfCycleRms(1.0, 1.0, u, i);
  // L1 - L2 of two sines 120 degrees apart (1000 and 2000): |1000 - 2000 e^{-j120}| / sqrt 2.
  const double line = std::sqrt(1000.0 * 1000 + 2000.0 * 2000 + 1000.0 * 2000) / std::sqrt(2.0);
  EXPECT_NEAR(u[0][2], line, 2.0);
}

}  // namespace
