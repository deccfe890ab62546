// The near-integer adjustment of Pst values.
#include "comm/fluctuation_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(AdjustNearIntegerTest, DrawsValuesNearAnIntegerIntoItsBand) {
  struct Case {
    float x, expected;
  };
  const Case cases[] = {
      {0.5f, 0.5f},    {1.9f, 1.96f},     {2.1f, 2.04f},  {2.5f, 2.5f},    // the documented examples
      {0.84f, 0.84f},  {0.85f, 0.85f},    {0.86f, 0.96f}, {0.9f, 0.96f},   // the lower limit
      {0.97f, 0.97f},  {3.0f, 3.0f},      {5.02f, 5.02f}, {4.04f, 4.04f},  // already inside the band
      {1.36f, 1.04f},  {1.39f, 1.39f},    {1.84f, 1.84f}, {1.86f, 1.96f},  // the band's outer edges
      {10.2f, 10.04f}, {100.9f, 100.96f}, {-0.3f, -0.3f},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.expected, AdjustNearInteger(c.x), 1e-4) << c.x;
}

TEST(AdjustNearIntegerTest, PassesValuesWithoutAnIntegerPartOn) {
  EXPECT_TRUE(std::isnan(AdjustNearInteger(std::numeric_limits<float>::quiet_NaN())));
  EXPECT_EQ(std::numeric_limits<float>::infinity(), AdjustNearInteger(std::numeric_limits<float>::infinity()));
  EXPECT_EQ(3.0e9f, AdjustNearInteger(3.0e9f));
}

}  // namespace
