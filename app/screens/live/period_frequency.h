// The measured frequency from the period counter of a sample block: 80,000,000 / (n + 1) Hz in
// single precision, with n + 1 as an unsigned 32-bit integer (a counter of 4294967295 gives
// no frequency rather than a division by zero). Outside 30-100 Hz there is no valid frequency: 0.
#pragma once
#include <cstdint>

inline float FrequencyFromPeriodCounter(uint32_t counter) {
  const uint32_t periods = counter + 1u;
  if (periods == 0) return 0.0f;
  const float hz = 80000000.0f / float(periods);
  return hz < 30.0f || hz > 100.0f ? 0.0f : hz;
}
