// K-factor of a current from its harmonic amplitudes.
#pragma once

#include <cstdint>

namespace calvex {

// amplitudes[h - 1]: amplitude of order h (count of them); rms: the current's window r.m.s.
float k_factor(const float *amplitudes, uint32_t count, float rms);

}  // namespace calvex
