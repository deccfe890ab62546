// Fixed filter chain of the flicker meter and the anti-alias decimator in front of it.
#pragma once

#include <cstdint>

#include "calvex.h"

namespace calvex {

extern const uint32_t kFlickerStageOrder[CALVEX_FLICKER_STAGES];

float flicker_gain_constant(int32_t lamp_voltage);
// Designs the six stages of the chain for a lamp (120 or else 230 V) on a network (60 or else 50 Hz)
// at the decimated rate from the standard's analogue model, writes their coefficients into
// coefficients (CALVEX_FLICKER_COEFFICIENTS) and points the stages (orders already set) at them.
void flicker_design(int32_t lamp_voltage, int32_t line_frequency, double rate, float *coefficients, iir_stage *stages);

// Taps of the decimating low-pass for a decimation factor: unity gain, flat up to about 0.21 of the
// decimated rate, at least 80 dB down from 0.79 of it.
uint32_t decimator_length(uint32_t decimation);
void decimator_design(float *taps, uint32_t length, uint32_t decimation);

// One stage over a block of CALVEX_FLICKER_BLOCK values, in place, its history carried.
void iir_stage_run(iir_stage *stage, float *values);
void iir_stage_reset(iir_stage *stage);

}  // namespace calvex
