// Pixel coordinates from floating values. A plain cast truncates toward zero but is undefined for
// NaN and for values outside int; ToPixel truncates the same way, takes NaN as 0 and saturates
// far outside any surface, with room left to add offsets without overflow.
#pragma once
#include <cmath>

inline constexpr int kPixelLimit = 1 << 20;

inline int ToPixel(double value) {
  if (std::isnan(value)) return 0;
  if (value >= kPixelLimit) return kPixelLimit;
  if (value <= -kPixelLimit) return -kPixelLimit;
  return static_cast<int>(value);
}

// The integer part of a floating value for values that are not pixels (axis label values,
// rounded scales): truncated toward zero, NaN as 0, saturated at the int range.
inline int TruncToInt(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return 2147483647;
  if (value <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(value);
}
