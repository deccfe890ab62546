// Filter chain of the flicker meter: its design for a lamp, a network and the decimated rate, the IIR
// stage and the anti-alias decimator design (Kaiser-windowed sinc).
#include "flicker_filters.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

namespace {

using Complex = std::complex<double>;

// Analogue model of the lamp, eye and brain (IEC 61000-4-15):
// K w1 s / (s^2 + 2 lambda s + w1^2) x (1 + s / w2) / ((1 + s / w3) (1 + s / w4)), frequencies in Hz.
struct LampModel {
  double k, lambda, f1, f2, f3, f4;
  float gain_constant;  // the normalisation of the instantaneous flicker sensation
};
constexpr LampModel kLamp230 = {1.74802, 4.05981, 9.15494, 2.27979, 1.22535, 21.9, 1283800.0f};
constexpr LampModel kLamp120 = {1.6357, 4.167375, 9.077169, 2.939902, 1.394468, 17.31512, 1163916.625f};

const LampModel &Lamp(int32_t lamp_voltage) { return lamp_voltage == 120 ? kLamp120 : kLamp230; }

constexpr double kTwoPi = 2.0 * M_PI;
constexpr double kHighPassHz = 0.05;       // both first-order high-pass stages
constexpr double kSmoothingSeconds = 0.3;  // first-order smoothing low-pass
constexpr double kWeightingReferenceHz = 8.8;
// The demodulator's sixth-order Butterworth low-pass: 35 Hz on 50 Hz networks, 42 Hz on 60 Hz ones;
// a second one at the line frequency keeps the ripple at twice the line frequency out.
constexpr double kDemodulatorCutoff50 = 35.0, kDemodulatorCutoff60 = 42.0;
// No cut-off is placed above this fraction of the decimated rate.
constexpr double kMaxCutoffFraction = 0.45;

Complex AnalogueWeighting(const LampModel &l, double hz) {
  const Complex s(0.0, kTwoPi * hz);
  const double w1 = kTwoPi * l.f1, w2 = kTwoPi * l.f2, w3 = kTwoPi * l.f3, w4 = kTwoPi * l.f4;
  return l.k * w1 * s / (s * s + 2.0 * kTwoPi * l.lambda * s + w1 * w1) * (1.0 + s / w2) /
         ((1.0 + s / w3) * (1.0 + s / w4));
}

// Polynomial in z^-1 (index 0 first) with the given roots; complex roots come in conjugate pairs.
void FromRoots(const Complex *roots, uint32_t n, double *p) {
  Complex c[CALVEX_FLICKER_MAX_ORDER + 1] = {1.0};
  for (uint32_t k = 0; k < n; ++k) {
    for (uint32_t j = k + 1; j > 0; --j) c[j] -= roots[k] * c[j - 1];
  }
  for (uint32_t j = 0; j <= n; ++j) p[j] = c[j].real();
}

Complex Evaluate(const double *p, uint32_t degree, double hz, double rate) {
  const Complex inverse_z = std::polar(1.0, -kTwoPi * hz / rate);
  Complex sum = 0.0, power = 1.0;
  for (uint32_t j = 0; j <= degree; ++j, power *= inverse_z) sum += p[j] * power;
  return sum;
}

// Coefficients of one stage, b[0..m] then a[0..m].
void Store(iir_stage *stage, float *coefficients, const double *b, const double *a) {
  const uint32_t m = stage->order;
  for (uint32_t j = 0; j <= m; ++j) {
    coefficients[j] = static_cast<float>(b[j]);
    coefficients[m + 1 + j] = static_cast<float>(a[j]);
  }
  stage->b = coefficients;
  stage->a = coefficients + m + 1;
}

// Sixth-order Butterworth low-pass by the bilinear transform, its cut-off pre-warped; unity gain at DC.
void Butterworth(double cutoff, double rate, double *b, double *a) {
  constexpr uint32_t n = 6;
  const double warped = 2.0 * rate * std::tan(M_PI * std::min(cutoff, kMaxCutoffFraction * rate) / rate);
  Complex poles[n];
  for (uint32_t k = 0; k < n; ++k) {
    const Complex s = warped * std::polar(1.0, M_PI * (2.0 * k + n + 1) / (2.0 * n));
    poles[k] = (2.0 * rate + s) / (2.0 * rate - s);
  }
  FromRoots(poles, n, a);
  const Complex zeros[n] = {-1.0, -1.0, -1.0, -1.0, -1.0, -1.0};
  FromRoots(zeros, n, b);
  const double gain = Evaluate(a, n, 0.0, rate).real() / Evaluate(b, n, 0.0, rate).real();
  for (uint32_t j = 0; j <= n; ++j) b[j] *= gain;
}

// Weighting filter by pole-zero mapping (z = e^(sT)), with one zero at -(2 - sqrt 3) that takes away
// the error of the mapping (the analogue filter has two more poles than zeros): the digital response
// follows the analogue one to well within 0.1 % up to 40 Hz at every decimated rate from 400 Hz.
// Scaled to the analogue magnitude at 8.8 Hz.
void Weighting(const LampModel &l, double rate, double *b, double *a) {
  const double t = 1.0 / rate;
  const Complex pole = Complex(-kTwoPi * l.lambda, kTwoPi * std::sqrt(l.f1 * l.f1 - l.lambda * l.lambda));
  const Complex poles[4] = {std::exp(pole * t), std::exp(std::conj(pole) * t), std::exp(-kTwoPi * l.f3 * t),
                            std::exp(-kTwoPi * l.f4 * t)};
  FromRoots(poles, 4, a);
  const Complex zeros[3] = {1.0, std::exp(-kTwoPi * l.f2 * t), -(2.0 - std::sqrt(3.0))};
  FromRoots(zeros, 3, b);
  b[4] = 0.0;
  const double gain =
      std::abs(AnalogueWeighting(l, kWeightingReferenceHz)) /
      std::abs(Evaluate(b, 4, kWeightingReferenceHz, rate) / Evaluate(a, 4, kWeightingReferenceHz, rate));
  for (uint32_t j = 0; j <= 4; ++j) b[j] *= gain;
}

// First-order high-pass at 0.05 Hz, bilinear with its cut-off pre-warped.
void HighPass(double rate, double *b, double *a) {
  const double k = std::tan(M_PI * kHighPassHz / rate);
  b[0] = 1.0 / (1.0 + k);
  b[1] = -b[0];
  a[0] = 1.0;
  a[1] = (k - 1.0) / (k + 1.0);
}

// First-order smoothing low-pass of time constant 0.3 s, bilinear.
void Smoothing(double rate, double *b, double *a) {
  const double k = 1.0 / (2.0 * rate * kSmoothingSeconds);
  b[0] = b[1] = k / (1.0 + k);
  a[0] = 1.0;
  a[1] = (k - 1.0) / (k + 1.0);
}

// Decimator: cut-off at half the decimated rate, transition 0.575 of the decimated rate wide,
// 80 dB stop band (Kaiser beta 0.1102 (80 - 8.7)).
constexpr double kTransition = 0.575;
constexpr double kAttenuationDb = 80.0;
constexpr double kKaiserBeta = 0.1102 * (kAttenuationDb - 8.7);

// Modified Bessel function of the first kind, order 0.
double BesselI0(double x) {
  double sum = 1.0, term = 1.0;
  const double q = x * x / 4.0;
  for (int k = 1; k < 64 && term > 1e-17 * sum; ++k) {
    term *= q / (static_cast<double>(k) * k);
    sum += term;
  }
  return sum;
}

}  // namespace

namespace calvex {

const uint32_t kFlickerStageOrder[CALVEX_FLICKER_STAGES] = {6, 6, 4, 1, 1, 1};

float flicker_gain_constant(int32_t lamp_voltage) { return Lamp(lamp_voltage).gain_constant; }

void flicker_design(int32_t lamp_voltage, int32_t line_frequency, double rate, float *coefficients, iir_stage *stages) {
  double b[CALVEX_FLICKER_MAX_ORDER + 1], a[CALVEX_FLICKER_MAX_ORDER + 1];
  const bool sixty = line_frequency == 60;
  float *next = coefficients;
  for (uint32_t s = 0; s < CALVEX_FLICKER_STAGES; ++s) {
    switch (s) {
      case 0: Butterworth(sixty ? kDemodulatorCutoff60 : kDemodulatorCutoff50, rate, b, a); break;
      case 1: Butterworth(sixty ? 60.0 : 50.0, rate, b, a); break;
      case 2: Weighting(Lamp(lamp_voltage), rate, b, a); break;
      case 5: Smoothing(rate, b, a); break;
      default: HighPass(rate, b, a); break;
    }
    Store(&stages[s], next, b, a);
    next += 2 * (stages[s].order + 1);
  }
}

uint32_t decimator_length(uint32_t decimation) {
  const double width = 2.0 * M_PI * kTransition / decimation;
  const auto half = static_cast<uint32_t>(std::ceil((kAttenuationDb - 8.0) / (2.285 * width) / 2.0));
  return 2 * half + 1;
}

void decimator_design(float *taps, uint32_t length, uint32_t decimation) {
  const double centre = (length - 1) / 2.0;
  const double cutoff = 0.5 / decimation;  // cycles per input sample
  const double norm = BesselI0(kKaiserBeta);
  std::vector<double> h(length);
  double sum = 0.0;
  for (uint32_t k = 0; k < length; ++k) {
    const double t = k - centre;
    const double sinc = t == 0.0 ? 2.0 * cutoff : std::sin(2.0 * M_PI * cutoff * t) / (M_PI * t);
    const double r = t / centre;
    h[k] = sinc * BesselI0(kKaiserBeta * std::sqrt(std::fmax(0.0, 1.0 - r * r))) / norm;
    sum += h[k];
  }
  for (uint32_t k = 0; k < length; ++k) taps[k] = static_cast<float>(h[k] / sum);
}

namespace {

// One block through a stage of order M; x and y hold M past values followed by the block.
template <uint32_t M>
void RunOrder(iir_stage *stage, float *values) {
  const float *a = stage->a;
  const float *b = stage->b;
  float *x = stage->input_history;
  float *y = stage->output_history;
  for (uint32_t t = 0; t < CALVEX_FLICKER_BLOCK; ++t) {
    x[M + t] = values[t];
    float forward = 0.0f, feedback = 0.0f;
    for (uint32_t j = 0; j <= M; ++j) forward += b[j] * x[M + t - j];
    for (uint32_t j = 1; j <= M; ++j) feedback += a[j] * y[M + t - j];
    y[M + t] = forward - feedback;
    values[t] = y[M + t];
  }
  std::memmove(x, x + CALVEX_FLICKER_BLOCK, M * sizeof(float));
  std::memmove(y, y + CALVEX_FLICKER_BLOCK, M * sizeof(float));
  stage->fill = stage->fill + CALVEX_FLICKER_BLOCK < M ? stage->fill + CALVEX_FLICKER_BLOCK : M;
}

}  // namespace

void iir_stage_run(iir_stage *stage, float *values) {
  switch (stage->order) {
    case 1: RunOrder<1>(stage, values); break;
    case 4: RunOrder<4>(stage, values); break;
    case 6: RunOrder<6>(stage, values); break;
    default:  // the chain has no other orders
      break;
  }
}

void iir_stage_reset(iir_stage *stage) {
  stage->fill = 0;
  std::memset(stage->input_history, 0, sizeof stage->input_history);
  std::memset(stage->output_history, 0, sizeof stage->output_history);
}

}  // namespace calvex
