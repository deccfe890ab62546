// In-place randomized selection of the k-th smallest value (rank 1 the smallest; k = 0 gives the
// smallest too). Indices are inclusive. The pseudo-random generator is reseeded on every
// partition with the tick count.
#pragma once
#include <cstdint>

float SelectKth(float* values, int32_t low, int32_t high, int32_t k);
int32_t RandomPartition(float* values, int32_t low, int32_t high);
// Pivot values[low]; returns its final place, smaller values left of it, the rest right.
int32_t Partition(float* values, int32_t low, int32_t high);
void SwapFloat(float* a, float* b);
// 1 when a > b, else 0 (0 when either is not a number).
int FloatGreater(float a, float b);
