// Block r.m.s. meter: block splitting with carried samples, peaks and shape factors.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "calvex.h"

namespace {

// Init comes first and the two setters then replace its values. The meter is returned by value, so
// the struct must stay usable after being copied.
rms_meter Meter(uint32_t points, float scale) {
  rms_meter m;
  rms_meter_init(&m);
  rms_meter_set_points(&m, points);
  rms_meter_set_scale(&m, scale);
  return m;
}

TEST(RmsMeter, SquareWaveAndSine) {
  rms_meter m = Meter(5120, 0.5f);
  std::vector<int16_t> x(5120);
  // 5120 samples hold 20 runs of 256, ten of each sign. The magnitude is 1000 throughout, so
  // r.m.s., peak and rectified mean are all 500 after scaling and both factors are 1.
  for (size_t k = 0; k < x.size(); ++k) x[k] = (k / 256) % 2 ? -1000 : 1000;
  ASSERT_EQ(rms_meter_input(&m, x.data(), 5120), CALVEX_OK);
  EXPECT_EQ(m.value_count, 1u);
  EXPECT_FLOAT_EQ(m.rms[0], 500.0f);
  EXPECT_FLOAT_EQ(m.crest_factor[0], 1.0f);
  EXPECT_FLOAT_EQ(m.form_factor[0], 1.0f);
  EXPECT_FLOAT_EQ(m.maximum[0], 500.0f);
  EXPECT_FLOAT_EQ(m.minimum[0], -500.0f);
  EXPECT_EQ(m.carry_count, 0u);
  // The sum is kept in raw units, without the scale. 5,120,000,000 does not fit into 32 bits,
  // hence the ull.
  EXPECT_EQ(m.total_sum_squares, 5120ull * 1000 * 1000);

  // Ten whole periods of 512 samples, so the sine's textbook values apply: 10000 / sqrt(2) =
  // 7071.07 after scaling, and a form factor of about 1.1107.
  for (size_t k = 0; k < x.size(); ++k)
    x[k] = static_cast<int16_t>(std::lround(20000 * std::sin(2 * M_PI * k / 512.0)));
  ASSERT_EQ(rms_meter_input(&m, x.data(), 5120), CALVEX_OK);
  EXPECT_NEAR(m.rms[0], 20000 / std::sqrt(2.0) * 0.5, 0.01);
  EXPECT_NEAR(m.crest_factor[0], std::sqrt(2.0), 1e-4);
  EXPECT_NEAR(m.form_factor[0], M_PI / (2 * std::sqrt(2.0)), 1e-4);
}

TEST(RmsMeter, HalfCycleBlocksOfAWindow) {
  rms_meter m = Meter(256, 1.0f);
  std::vector<int16_t> x(5120);
  // Block j holds the constant j + 1, so a sample counted in the wrong block would change an
  // r.m.s. value.
  for (size_t k = 0; k < x.size(); ++k) x[k] = static_cast<int16_t>(k / 256 + 1);
  ASSERT_EQ(rms_meter_input(&m, x.data(), 5120), CALVEX_OK);
  EXPECT_EQ(m.value_count, 20u);
  EXPECT_EQ(m.carry_count, 0u);
  for (int j = 0; j < 20; ++j) EXPECT_FLOAT_EQ(m.rms[j], static_cast<float>(j + 1));
}

TEST(RmsMeter, BlocksLongerThanAWindowCarryAcrossCalls) {
  // The first call makes one block and carries 5120 - 3000 = 2120 samples. The second completes it
  // with 880 new ones, makes another block and carries 5120 - 880 - 3000 = 1240.
  rms_meter m = Meter(3000, 1.0f);
  std::vector<int16_t> first(5120, 10), second(5120, 20);
  second[879] = 25;   // last new sample of the mixed block
  second[880] = 100;  // first sample of the next block
  ASSERT_EQ(rms_meter_input(&m, first.data(), 5120), CALVEX_OK);
  EXPECT_EQ(m.value_count, 1u);
  EXPECT_EQ(m.carry_count, 2120u);
  EXPECT_EQ(m.carry_sum_squares, 2120ull * 100);

  ASSERT_EQ(rms_meter_input(&m, second.data(), 5120), CALVEX_OK);
  EXPECT_EQ(m.value_count, 2u);
  EXPECT_EQ(m.carry_count, 1240u);
  // 2120 carried samples of 10, 879 of 20 and one of 25: sqrt(564225 / 3000) is about 13.71.
  const double mixed = std::sqrt((2120.0 * 100 + 879.0 * 400 + 625) / 3000);
  EXPECT_NEAR(m.rms[0], mixed, 1e-4);
  // Peaks and rectified mean of the mixed block use its 880 new samples only.
  EXPECT_FLOAT_EQ(m.maximum[0], 25.0f);
  // The carried samples of 10 would make this 10 if they counted.
  EXPECT_FLOAT_EQ(m.minimum[0], 20.0f);
  EXPECT_NEAR(m.rectified_mean[0], (879.0 * 20 + 25) / 880, 1e-4);
  EXPECT_FLOAT_EQ(m.maximum[1], 100.0f);
}

// With an r.m.s. of 0 both factors would be divisions by zero. The crest factor becomes 0, while
// the form factor keeps the 1 from the block before.
TEST(RmsMeter, ZeroBlockKeepsFormFactor) {
  rms_meter m = Meter(4, 1.0f);
  const int16_t ones[4] = {3, -3, 3, -3};
  const int16_t zeros[4] = {0, 0, 0, 0};
  rms_meter_input(&m, ones, 4);
  ASSERT_EQ(rms_meter_input(&m, zeros, 4), CALVEX_OK);
  EXPECT_EQ(m.rms[0], 0.0f);
  EXPECT_EQ(m.crest_factor[0], 0.0f);
  EXPECT_FLOAT_EQ(m.form_factor[0], 1.0f);
}

TEST(RmsMeter, RefusesCallsItCannotHold) {
  rms_meter m = Meter(100, 1.0f);
  std::vector<int16_t> x(3300, 7);
  // A call may complete 32 blocks at most. One that would make 33 is refused as a whole, without
  // storing the first 32.
  EXPECT_EQ(rms_meter_input(&m, x.data(), 3300), CALVEX_EINVAL);  // 33 blocks
  EXPECT_EQ(m.value_count, 0u);
  EXPECT_EQ(rms_meter_input(&m, x.data(), 3200), CALVEX_OK);
  EXPECT_EQ(m.value_count, 32u);
  // With no block length set there is nothing to divide the input into.
  rms_meter_set_points(&m, 0);
  EXPECT_EQ(rms_meter_input(&m, x.data(), 10), CALVEX_EINVAL);
}

}  // namespace
