#include "recording/wave_calib_table.h"

#include <cmath>
#include <new>

int16_t CWaveCalibTable::Calibrate(int16_t raw, float gain, int16_t offset) {
  const float value = static_cast<float>(raw) * gain - static_cast<float>(offset);
  // Truncation through 64 bits keeps the low 16 bits of every value the calibration can give;
  // absurd gains (not finite, beyond 2^62) give 0 instead of an undefined conversion.
  if (!std::isfinite(value) || std::fabs(value) >= 4.611686e18f) return 0;
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<int64_t>(value)));
}

int CWaveCalibTable::Build(const WAVECALIBPARAM& param) {
  Free();
  m_pTables.reset(new (std::nothrow) int16_t[kTables * kTableSize]);
  if (!m_pTables) return 0;
  for (int c = 0; c < kTables; ++c) {
    int16_t* table = m_pTables.get() + c * kTableSize;
    for (int x = -32768; x <= 32767; ++x) {
      table[x + 32768] = Calibrate(static_cast<int16_t>(x), param.gain[c], param.offset[c]);
    }
  }
  return 1;
}

void CWaveCalibTable::Free() { m_pTables.reset(); }
