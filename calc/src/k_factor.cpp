/*
 * Rates the harmonic content of a current by one of two formulas, using at most the first 50
 * orders. The formula, eddy share and exponent are process-wide settings shared by all callers,
 * and a change applies from the next call.
 */
#include "k_factor.h"

#include <algorithm>
#include <cmath>

#include "calvex.h"

namespace {

constexpr uint32_t kOrders = 50;

int32_t g_Method = 0;
float g_EddyShare = 0.0f;  // e
float g_Exponent = 0.0f;   // q

// Weights each square by its order squared: amplitudes 10, 0, 2 give (100 + 9 * 4) / 104 = 1.31. A
// fundamental alone gives 1.
float WeightedRatio(const float *a, uint32_t orders) {
  float weighted = 0.0f;
  float total = 0.0f;
  for (uint32_t h = 1; h <= orders; ++h) {
    const float square = a[h - 1] * a[h - 1];
    weighted += static_cast<float>(h * h) * square;
    total += square;
  }
  if (total >= -0.00001f && total <= 0.00001f) return 0.0f;
  return weighted / total;
}

float OddOrderFactor(const float *a, uint32_t orders, float rms) {
  // Without a fundamental or a current the factor has no meaning.
  if (a[0] == 0.0f || rms == 0.0f) return 0.0f;
  const float inverse = 1.0f / a[0];
  float sum = 0.0f;
  // Order 1 adds exactly 1 to the sum, whatever the exponent.
  for (uint32_t h = 1; h <= orders; h += 2) {
    const float r = inverse * a[h - 1];
    sum += static_cast<float>(static_cast<double>(r * r) * std::pow(static_cast<double>(h), g_Exponent));
  }
  const float f = a[0] / rms;
  const double e = g_EddyShare;
  return static_cast<float>(std::sqrt(1.0 + (e / (e + 1.0)) * f * f * sum));
}

}  // namespace

namespace calvex {

float k_factor(const float *amplitudes, uint32_t count, float rms) {
  const uint32_t orders = std::min(count, kOrders);
  if (orders == 0) return 0.0f;
  return g_Method == 0 ? WeightedRatio(amplitudes, orders) : OddOrderFactor(amplitudes, orders, rms);
}

}  // namespace calvex

extern "C" void calvex_set_kfactor_method(int32_t method, float e, float q) {
  // An unknown method leaves all three settings unchanged.
  if (method != 0 && method != 1) return;
  g_Method = method;
  g_EddyShare = e;
  g_Exponent = q;
}
