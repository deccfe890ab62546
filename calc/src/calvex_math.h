// Small numeric helpers shared by the analysers.
#pragma once

#include <cmath>
#include <cstdint>

namespace calvex {

// Square root (double) of the single-precision sum of squares of n values.
inline float root_sum_squares(const float *values, uint32_t n) {
  float sum = 0.0f;
  for (uint32_t i = 0; i < n; ++i) sum += values[i] * values[i];
  return static_cast<float>(std::sqrt(static_cast<double>(sum)));
}

}  // namespace calvex
