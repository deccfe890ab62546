#include "foundation/unit_scale.h"

int32_t CUnitScale::UpdateVolt(float a, float b) {
  const float product = a * b;
  m_KiloVolt = product >= m_VoltLimit ? 1 : 0;
  return m_KiloVolt;
}

int32_t CUnitScale::UpdateCur(float a, float b) {
  const float product = a * b;
  m_KiloAmp = product >= m_CurLimit ? 1 : 0;
  return m_KiloAmp;
}
