#include "recording/percentile_select.h"

#include <cstdlib>

#include "ce/time.h"

float SelectKth(float* values, int32_t low, int32_t high, int32_t k) {
  while (low < high) {
    const int32_t p = RandomPartition(values, low, high);
    const int32_t m = p - low + 1;
    if (k == m) return values[p];
    if (k < m) {
      high = p - 1;
    } else {
      low = p + 1;
      k -= m;
    }
  }
  return values[low];
}

int32_t RandomPartition(float* values, int32_t low, int32_t high) {
  std::srand(ce::GetTickCount());
  const int32_t r = low + std::rand() % (high - low);
  SwapFloat(&values[high], &values[r]);
  return Partition(values, low, high);
}

int32_t Partition(float* values, int32_t low, int32_t high) {
  const float pivot = values[low];
  int32_t i = low;
  int32_t j = high;
  while (i < j) {
    while (i < j && values[j] >= pivot) --j;
    values[i] = values[j];
    while (i < j && values[i] < pivot) ++i;
    values[j] = values[i];
  }
  values[i] = pivot;
  return i;
}

void SwapFloat(float* a, float* b) {
  if (a == b) return;
  const float t = *a;
  *a = *b;
  *b = t;
}

int FloatGreater(float a, float b) { return a > b ? 1 : 0; }
