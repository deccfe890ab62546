#include "frequency_meter.h"

#include <cmath>
#include <numbers>

namespace loop {

FrequencyMeter::FrequencyMeter(double sampleRate) : m_Rate(sampleRate) {
  // Butterworth low-pass at 70 Hz (bilinear transform).
  const double k = std::tan(std::numbers::pi * 70.0 / sampleRate);
  const double q = std::numbers::sqrt2;
  const double norm = 1.0 / (1.0 + q * k + k * k);
  m_B0 = k * k * norm;
  m_B1 = 2.0 * m_B0;
  m_B2 = m_B0;
  m_A1 = 2.0 * (k * k - 1.0) * norm;
  m_A2 = (1.0 - q * k + k * k) * norm;
}

double FrequencyMeter::Feed(const float* samples, size_t count) {
  double first = -1, last = -1;
  int crossings = 0;
  double peak = 0;
  for (size_t n = 0; n < count; ++n) {
    const double x = samples[n];
    const double y = m_B0 * x + m_B1 * m_X1 + m_B2 * m_X2 - m_A1 * m_Y1 - m_A2 * m_Y2;
    if (y < -m_Hysteresis) m_Armed = true;
    if (m_Armed && m_Y1 < 0.0 && y >= 0.0) {
      const double t = static_cast<double>(n) - 1.0 + (-m_Y1) / (y - m_Y1);
      if (first < 0) first = t;
      last = t;
      ++crossings;
      m_Armed = false;
    }
    peak = std::fmax(peak, std::fabs(y));
    m_X2 = m_X1;
    m_X1 = x;
    m_Y2 = m_Y1;
    m_Y1 = y;
  }
  m_Hysteresis = 0.1 * peak;
  if (crossings < 2 || last <= first) return 0.0;
  return (crossings - 1) * m_Rate / (last - first);
}

}  // namespace loop
