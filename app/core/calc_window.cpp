#include "core/calc_window.h"

#include <algorithm>
#include <cmath>

#include "foundation/system_helpers.h"

namespace {

// 512 points per nominal cycle: 25600 per second at 50 Hz (5120 points), 30720 at 60 Hz (6144).
constexpr uint32_t kPointsPerCycle = 512;
constexpr double kFrequencyRange = 0.16;   // accepted deviation from the nominal (its cycles fit)
constexpr double kLowestFrequency = 40.0;  // Hz: the low-pass settles within one cycle of it
constexpr double kLowPassHz = 70.0;        // before the zero crossings: harmonics and noise out
constexpr double kHysteresis = 0.1;        // of the peak: a crossing counts after the signal was below
constexpr int kMinimumPeak = 64;           // counts: below it there is no signal to follow

// Nearest count, within the int16 range.
inline int16_t ToCount(double v) {
  v = std::clamp(v, -32768.0, 32767.0);
  return static_cast<int16_t>(v >= 0.0 ? v + 0.5 : v - 0.5);
}

}  // namespace

CCalcWindow::CCalcWindow(uint32_t nominalHz)
    : m_Nominal(nominalHz == 60 ? 60 : 50),
      m_Cycles(m_Nominal == 60 ? 12 : 10),
      m_Points(m_Cycles * kPointsPerCycle),
      m_Table{{{0, 1, 2, 3}, {0, 1, 2, 3}, "4U4I"}, {{CALVEX_DEFINITION_END, 0, 0, 0}, {0, 0, 0, 0}, nullptr}},
      m_Frequency(static_cast<float>(m_Nominal)),
      m_Volt(kChannels * m_Points),
      m_Cur(kChannels * m_Points) {
  m_Config = {kChannels, kChannels,   static_cast<float>(kPointsPerCycle * m_Nominal),
              m_Points,  0.02093112f, 0.0004322601f,
              "KX420",   50,          50,
              50,        35,          {16, 16, 20, 0},
              m_Nominal, m_Table};
  if (device_context_init(&m_Context, &m_Config) != CALVEX_OK) {
    WriteSysLog("calculation context not created", 1);
    return;
  }
  preproccessor_wiring_type_init(&m_Wiring);
  preproccessor_wiring_type_set(&m_Wiring, 5);
  device_context_add_preproccessor(&m_Context, &m_Wiring.head);
  m_Ready = true;
}

CCalcWindow::~CCalcWindow() {
  if (!m_Ready) return;
  preproccessor_wiring_type_destroy(&m_Wiring.head);
  device_context_destroy(&m_Context);
}

double CCalcWindow::MeasureFrequency(const int16_t* samples, int count, double rate) {
  if (count < 2) return 0.0;
  double mean = 0.0;
  for (int n = 0; n < count; ++n) mean += samples[n];
  mean /= count;
  // Second-order Butterworth low-pass (bilinear); its delay is the same at every crossing.
  const double k = std::tan(M_PI * kLowPassHz / rate);
  const double norm = 1.0 / (1.0 + M_SQRT2 * k + k * k);
  const double b0 = k * k * norm, a1 = 2.0 * (k * k - 1.0) * norm, a2 = (1.0 - M_SQRT2 * k + k * k) * norm;
  std::vector<double> y(static_cast<size_t>(count));
  // Started in the steady state of the first sample: no start-up step.
  double x1 = samples[0] - mean, x2 = x1, y1 = x1, y2 = x1, peak = 0.0;
  for (int n = 0; n < count; ++n) {
    const double x = samples[n] - mean;
    const double v = b0 * (x + 2.0 * x1 + x2) - a1 * y1 - a2 * y2;
    y[static_cast<size_t>(n)] = v;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = v;
    peak = std::max(peak, std::fabs(v));
  }
  if (peak < kMinimumPeak) return 0.0;
  // Crossing times after the filter's first cycle, the period fitted to all of them (least squares):
  // what does not repeat every cycle (interharmonics, noise) moves single crossings, not the fit.
  std::vector<double> times;
  bool armed = false;
  for (size_t n = static_cast<size_t>(rate / kLowestFrequency); n < y.size(); ++n) {
    if (y[n] < -kHysteresis * peak) armed = true;
    if (armed && y[n - 1] < 0.0 && y[n] >= 0.0) {
      times.push_back(static_cast<double>(n) - 1.0 + -y[n - 1] / (y[n] - y[n - 1]));
      armed = false;
    }
  }
  const size_t m = times.size();
  if (m < 3) return 0.0;
  const double mean_i = (m - 1) / 2.0;
  double mean_t = 0.0;
  for (double t : times) mean_t += t;
  mean_t /= static_cast<double>(m);
  double num = 0.0, den = 0.0;
  for (size_t i = 0; i < m; ++i) {
    num += (i - mean_i) * (times[i] - mean_t);
    den += (i - mean_i) * (i - mean_i);
  }
  return num > 0.0 ? rate * den / num : 0.0;
}

void CCalcWindow::Resample(const int16_t* volt, const int16_t* cur, double start, double step) {
  for (uint32_t j = 0; j < m_Points; ++j) {
    // Four-point (cubic Lagrange) interpolation between samples i and i + 1, the same weights for
    // every channel.
    const double x = start + j * step;
    const auto i = static_cast<int>(x);
    const double t = x - i, below = t + 1.0, above1 = t - 1.0, above2 = t - 2.0;
    const double w[4] = {-t * above1 * above2 / 6.0, below * above1 * above2 / 2.0, -below * t * above2 / 2.0,
                         below * t * above1 / 6.0};
    for (int c = 0; c < kChannels; ++c) {
      for (int kind = 0; kind < 2; ++kind) {
        const int16_t* s = (kind == 0 ? volt : cur) + c * kRawSamples + i - 1;
        const double v = w[0] * s[0] + w[1] * s[1] + w[2] * s[2] + w[3] * s[3];
        (kind == 0 ? m_Volt : m_Cur)[c * m_Points + j] = ToCount(v);
      }
    }
  }
}

pq_context* CCalcWindow::Run(const int16_t* volt, const int16_t* cur) {
  if (!m_Ready) return nullptr;
  // The first phase voltage that has a frequency near the nominal one.
  double f = 0.0;
  for (int c = 0; c < 3 && f == 0.0; ++c) {
    f = MeasureFrequency(volt + c * kRawSamples, kRawSamples, kRate);
    if (std::fabs(f - m_Nominal) > kFrequencyRange * m_Nominal) f = 0.0;
  }
  if (f == 0.0) f = m_Nominal;
  m_Frequency = static_cast<float>(f);
  // The window's cycles end two samples before the newest (the interpolation reads one beyond).
  const double length = m_Cycles * kRate / f;
  const double start = kRawSamples - 2.0 - length;
  const double step = length / m_Points;
  Resample(volt, cur, start, step);
  device_context_input_ex(&m_Context, m_Volt.data(), kChannels * m_Points, m_Cur.data(), kChannels * m_Points,
                          m_Frequency);
  return device_context_get_pq_by_index(&m_Context, 0);
}
