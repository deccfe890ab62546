// Arithmetic the real-time and statistics fillers of the data image share.
#pragma once
#include <cstdint>

#include "ce/time.h"

// dst[i] = src[i] / divisor for `count` values; a zero divisor writes zeros (no infinities
// reach the station).
void ScaledCopy(float* dst, const float* src, uint32_t count, float divisor);

// 100 x (x - reference) / reference, single precision.
float PercentDeviation(float x, float reference);

// Root-sum-square of values[1], values[3], values[5], ... into `first` and of values[2],
// values[4], ... into `second`, every value divided by `divisor` first. With count 50 over an
// array whose position 0 is the fundamental: first = orders 2, 4, ..., 50, second = orders
// 3, 5, ..., 49.
void OddEvenSums(const float* values, uint32_t count, float* first, float* second, float divisor);

// Seconds since 1970-01-01 00:00:00 as a signed 32-bit count carried in 64 bits (0 for a time
// that is not valid), and back from the lower 32 bits.
int64_t TimeToSeconds(const SYSTEMTIME& time);
SYSTEMTIME SecondsToTime(int64_t seconds);
