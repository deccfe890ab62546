#include "fluctuation_meter.h"

#include <algorithm>
#include <cmath>

namespace loop {
namespace {

constexpr double kChangeThreshold = 0.002;  // of the nominal: a move that counts as a change

}  // namespace

FluctuationMeter::FluctuationMeter(double lineFrequency)
    : m_Cycle(static_cast<size_t>(std::lround(kRate / lineFrequency)), 0.0) {}

void FluctuationMeter::Feed(const float* samples, size_t count, double nominal) {
  for (size_t n = 0; n + kDecimation <= count; n += kDecimation) {
    double s = 0;
    for (int j = 0; j < kDecimation; ++j) s += static_cast<double>(samples[n + j]) * samples[n + j];
    Step(s / kDecimation, nominal);
  }
}

void FluctuationMeter::Step(double square, double nominal) {
  ++m_Steps;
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

FluctuationResult FluctuationMeter::CloseInterval() {
  FluctuationResult r;
  r.changes = m_Changes;
  r.range = m_EnvSeen ? m_EnvMax - m_EnvMin : 0.0;
  m_EnvSeen = false;
  m_Changes = 0;
  m_Direction = 0;
  return r;
}

}  // namespace loop
