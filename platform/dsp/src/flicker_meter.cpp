#include "flicker_meter.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace loop {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kPinstEvery = 16;  // 100 values per second kept for the classifier
constexpr double kChangeThreshold = 0.002;  // of the nominal: a move that counts as a change

// Bilinear transform of (n2 s^2 + n1 s + n0) / (d2 s^2 + d1 s + d0).
Biquad Bilinear(double n2, double n1, double n0, double d2, double d1, double d0, double rate) {
  const double k = 2.0 * rate;
  const double a0 = d2 * k * k + d1 * k + d0;
  Biquad q;
  q.b0 = (n2 * k * k + n1 * k + n0) / a0;
  q.b1 = (2.0 * n0 - 2.0 * n2 * k * k) / a0;
  q.b2 = (n2 * k * k - n1 * k + n0) / a0;
  q.a1 = (2.0 * d0 - 2.0 * d2 * k * k) / a0;
  q.a2 = (d2 * k * k - d1 * k + d0) / a0;
  return q;
}

// Value exceeded during `percent` % of the time.
double Exceeded(std::vector<float>& v, double percent) {
  const double q = 1.0 - percent / 100.0;
  auto idx = static_cast<size_t>(std::clamp(q * static_cast<double>(v.size() - 1), 0.0, static_cast<double>(v.size() - 1)));
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(idx), v.end());
  return v[idx];
}

}  // namespace

double Biquad::Gain(double f, double rate) const {
  const std::complex<double> z1inv = std::polar(1.0, -2.0 * kPi * f / rate);
  const std::complex<double> num = b0 + b1 * z1inv + b2 * z1inv * z1inv;
  const std::complex<double> den = 1.0 + a1 * z1inv + a2 * z1inv * z1inv;
  return std::abs(num / den);
}

FlickerMeter::FlickerMeter(double lineFrequency)
    : m_MeanAlpha(1.0 - std::exp(-1.0 / (27.3 * kRate))),
      m_SmoothAlpha(1.0 - std::exp(-1.0 / (0.3 * kRate))),
      m_Cycle(static_cast<size_t>(std::lround(kRate / lineFrequency)), 0.0) {
  // High-pass 0.05 Hz (first order) and low-pass 35 Hz (sixth-order Butterworth).
  const double wh = 2 * kPi * 0.05, wl = 2 * kPi * 35.0;
  m_Chain[0] = Bilinear(0, 1, 0, 0, 1, wh, kRate);
  for (int i = 0; i < 3; ++i) {
    const double q = 2.0 * std::sin((2 * i + 1) * kPi / 12.0);  // 1/Q of each pole pair
    m_Chain[1 + i] = Bilinear(0, 0, wl * wl, 1, q * wl, wl * wl, kRate);
  }
  // Lamp-eye weighting of the 230 V lamp.
  const double k = 1.74802, lambda = 2 * kPi * 4.05981, w1 = 2 * kPi * 9.15494, w2 = 2 * kPi * 2.27979,
               w3 = 2 * kPi * 1.22535, w4 = 2 * kPi * 21.9;
  m_Chain[4] = Bilinear(0, k * w1, 0, 1, 2 * lambda, w1 * w1, kRate);
  // (1 + s/w2) / ((1 + s/w3)(1 + s/w4))
  m_Chain[5] = Bilinear(0, 1.0 / w2, 1, 1.0 / (w3 * w4), 1.0 / w3 + 1.0 / w4, 1, kRate);

  // Scale: a sine modulation of 0.25 % at 8.8 Hz gives a maximum sensation of 1. The squared
  // output of amplitude d |H| averages d^2 |H|^2 / 2, with a ripple at 17.6 Hz left by the
  // 300 ms smoothing.
  const double d = 0.0025, fm = 8.8;
  double h = 1;
  for (const Biquad& q : m_Chain) h *= q.Gain(fm, kRate);
  const double ripple = 1.0 / std::hypot(1.0, 2 * kPi * 2 * fm * 0.3);
  m_Scale = 1.0 / (d * d * h * h / 2.0 * (1.0 + ripple));
  m_Pinst.reserve(600 * 100);
}

void FlickerMeter::Feed(const float* samples, size_t count, double nominal) {
  for (size_t n = 0; n + kDecimation <= count; n += kDecimation) {
    double s = 0;
    for (int j = 0; j < kDecimation; ++j) s += static_cast<double>(samples[n + j]) * samples[n + j];
    Step(s / kDecimation, nominal);
  }
}

void FlickerMeter::Step(double square, double nominal) {
  // The normalisation starts from the mean square of the first cycle.
  if (m_Mean < 0) {
    m_InitSum += square;
    if (++m_InitCount < m_Cycle.size()) return;
    m_Mean = m_InitSum / static_cast<double>(m_InitCount);
    double settled = 1.0;  // the normalised input of a steady voltage
    for (Biquad& q : m_Chain) settled = q.Prime(settled);
  }
  // Sensation.
  m_Mean += m_MeanAlpha * (square - m_Mean);
  double x = m_Mean > 0 ? square / m_Mean : 0.0;
  for (Biquad& q : m_Chain) x = q.Run(x);
  m_Smooth += m_SmoothAlpha * (x * x - m_Smooth);
  m_LastPinst = m_Smooth * m_Scale;
  // Filters settle for 5 s before their output is classified.
  if (++m_Steps > static_cast<uint64_t>(5 * kRate) && m_Steps % kPinstEvery == 0) {
    m_Pinst.push_back(static_cast<float>(m_LastPinst));
  }

  // Half-cycle r.m.s. envelope.
  m_Cycle[m_CyclePos] = square;
  m_CyclePos = (m_CyclePos + 1) % m_Cycle.size();
  if (++m_HalfCount < m_Cycle.size() / 2) return;
  m_HalfCount = 0;
  double sum = 0;
  for (double v : m_Cycle) sum += v;
  const double rms = std::sqrt(sum / static_cast<double>(m_Cycle.size()));
  if (m_Steps < m_Cycle.size()) return;  // first cycle not complete
  if (!m_EnvSeen) {
    m_EnvMin = m_EnvMax = m_Extreme = rms;
    m_EnvSeen = true;
    return;
  }
  m_EnvMin = std::min(m_EnvMin, rms);
  m_EnvMax = std::max(m_EnvMax, rms);
  // A change: the envelope leaves its last extreme by the threshold in a new direction.
  const double threshold = kChangeThreshold * nominal;
  const int direction = rms > m_Extreme + threshold ? 1 : (rms < m_Extreme - threshold ? -1 : 0);
  if (direction != 0 && direction != m_Direction) {
    ++m_Changes;
    m_Direction = direction;
    m_Extreme = rms;
  } else if ((m_Direction > 0 && rms > m_Extreme) || (m_Direction < 0 && rms < m_Extreme)) {
    m_Extreme = rms;
  }
}

FluctuationResult FlickerMeter::CloseInterval() {
  FluctuationResult r;
  if (!m_Pinst.empty()) {
    auto p = [this](double percent) { return Exceeded(m_Pinst, percent); };
    const double p01 = p(0.1);
    const double p1s = (p(0.7) + p(1) + p(1.5)) / 3;
    const double p3s = (p(2.2) + p(3) + p(4)) / 3;
    const double p10s = (p(6) + p(8) + p(10) + p(13) + p(17)) / 5;
    const double p50s = (p(30) + p(50) + p(80)) / 3;
    r.pst = std::sqrt(0.0314 * p01 + 0.0525 * p1s + 0.0657 * p3s + 0.28 * p10s + 0.08 * p50s);
  }
  r.changes = m_Changes;
  r.range = m_EnvSeen ? m_EnvMax - m_EnvMin : 0.0;
  m_Pinst.clear();
  m_EnvSeen = false;
  m_Changes = 0;
  m_Direction = 0;
  return r;
}

double LongTermFlicker(const std::vector<double>& pst) {
  if (pst.empty()) return 0;
  double sum = 0;
  for (double v : pst) sum += v * v * v;
  return std::cbrt(sum / static_cast<double>(pst.size()));
}

}  // namespace loop
