// Power frequency from the positive zero crossings of a voltage channel (IEC 61000-4-30: whole
// cycles of the interval over their cumulative duration). A second-order low-pass keeps
// harmonics from adding crossings; a hysteresis of a tenth of the amplitude ignores noise.
#pragma once
#include <cstddef>

namespace loop {

class FrequencyMeter {
 public:
  explicit FrequencyMeter(double sampleRate);

  // Feeds one interval; returns its frequency, or 0 when fewer than two crossings fell in it.
  double Feed(const float* samples, size_t count);

 private:
  double m_Rate;
  double m_B0, m_B1, m_B2, m_A1, m_A2;
  double m_X1 = 0, m_X2 = 0, m_Y1 = 0, m_Y2 = 0;
  double m_Hysteresis = 0;
  bool m_Armed = false;
};

}  // namespace loop
