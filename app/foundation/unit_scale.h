// Kilo-unit choice for displayed primary voltages and currents.
#pragma once
#include <cstdint>

class CUnitScale {
 public:
  // Flag = (a x b >= limit), in single precision; returns the flag.
  int32_t UpdateVolt(float a, float b);
  int32_t UpdateCur(float a, float b);
  float GetVoltDivisor() const { return m_KiloVolt ? 1000.0f : 1.0f; }
  float GetCurDivisor() const { return m_KiloAmp ? 1000.0f : 1.0f; }
  int32_t IsKiloVolt() const { return m_KiloVolt; }
  int32_t IsKiloAmp() const { return m_KiloAmp; }

 private:
  int32_t m_KiloAmp = 0;
  int32_t m_KiloVolt = 0;
  float m_VoltLimit = 10000.0f;
  float m_CurLimit = 5000.0f;
};
