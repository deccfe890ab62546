// Symmetrical components (Fortescue) of the fundamentals of entries 0..2 and the unbalance ratios.
#include <cmath>

#include "calvex.h"
#include "window_steps.h"

namespace {

constexpr float kThird = 2.094395066666667f;  // 2 pi / 3 with pi = 3.1415926
constexpr double kOneThird = 0.3333333333333333;
constexpr float kPi = 3.1415926f;
constexpr float kTwoPi = 6.2831852f;
constexpr float kQuarter = 1.5707963f;
constexpr float kThreeQuarters = 4.712389f;
constexpr double kDegrees = 180.0 * 0.31830989161357204;
constexpr float kThresholdShare = 0.001f;

// Direction of (re, im) in radians, 0 up to 2 pi; components below the threshold count as absent.
float Direction(float re, float im, float threshold) {
  if (re == 0.0f && im == 0.0f) return 0.0f;
  if (std::fabs(re) >= threshold) {
    float a = static_cast<float>(std::atan(static_cast<double>(im) / re));
    if (re < 0.0f) a += kPi;
    if (a < 0.0f) a += kTwoPi;
    return a;
  }
  if (std::fabs(im) >= threshold) return im > 0.0f ? kQuarter : kThreeQuarters;
  return 0.0f;
}

// Zero, positive and negative sequence of one group of analysers, with the unbalance ratios.
struct Group {
  float magnitude[3];  // zero, positive, negative
  float angle[3];
};

Group Decompose(harmonic_analyzer *const *analyzers, uint32_t enabled) {
  Group g{};
  if (enabled == 0) return g;
  float phases[3], magnitudes[3];
  for (int k = 0; k < 3; ++k) {
    phases[k] = analyzers[k]->phase[0];
    magnitudes[k] = analyzers[k]->harmonic[0];
  }
  symmetrical_components(g.magnitude, g.angle, phases, magnitudes);
  return g;
}

float Ratio(float part, float positive) { return positive == 0.0f ? 0.0f : part / positive * 100.0f; }

}  // namespace

extern "C" void symmetrical_components(float *magnitude_out, float *angle_out, const float *phases,
                                       const float *magnitudes) {
  if (magnitude_out == nullptr || phases == nullptr || magnitudes == nullptr) return;
  const float ma = magnitudes[0], mb = magnitudes[1], mc = magnitudes[2];
  const float pa = phases[0], pb = phases[1], pc = phases[2];
  const float qb[3] = {pb, pb + kThird, pb - kThird};
  const float qc[3] = {pc, pc - kThird, pc + kThird};
  for (int k = 0; k < 3; ++k) {
    const float re =
        static_cast<float>(mc * std::cos(static_cast<double>(qc[k])) + mb * std::cos(static_cast<double>(qb[k])) +
                           ma * std::cos(static_cast<double>(pa)));
    const float im =
        static_cast<float>(mc * std::sin(static_cast<double>(qc[k])) + mb * std::sin(static_cast<double>(qb[k])) +
                           ma * std::sin(static_cast<double>(pa)));
    magnitude_out[k] =
        static_cast<float>(std::sqrt(static_cast<double>(re) * re + static_cast<double>(im) * im) * kOneThird);
    if (angle_out != nullptr)
      angle_out[k] = static_cast<float>(Direction(re, im, kThresholdShare * magnitudes[k]) * kDegrees);
  }
}

namespace calvex {

void pq_context_symmetrical_step(const device_context *context, pq_context *pq) {
  const Group u = Decompose(pq->voltage_harmonics, context->voltage_symmetrical_enabled);
  const Group c = Decompose(pq->current_harmonics, context->current_symmetrical_enabled);
  pq->voltage_positive_sequence = u.magnitude[1];
  pq->voltage_negative_sequence = u.magnitude[2];
  pq->voltage_zero_sequence = u.magnitude[0];
  pq->voltage_zero_unbalance = Ratio(u.magnitude[0], u.magnitude[1]);
  pq->voltage_negative_unbalance = Ratio(u.magnitude[2], u.magnitude[1]);
  pq->current_positive_sequence = c.magnitude[1];
  pq->current_negative_sequence = c.magnitude[2];
  pq->current_zero_sequence = c.magnitude[0];
  pq->current_zero_unbalance = Ratio(c.magnitude[0], c.magnitude[1]);
  pq->current_negative_unbalance = Ratio(c.magnitude[2], c.magnitude[1]);
  pq->voltage_positive_angle = u.angle[1];
  pq->voltage_negative_angle = u.angle[2];
  pq->voltage_zero_angle = u.angle[0];
  pq->current_positive_angle = c.angle[1];
  pq->current_negative_angle = c.angle[2];
  pq->current_zero_angle = c.angle[0];
}

}  // namespace calvex
