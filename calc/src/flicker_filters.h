// Fixed filter chain of the flicker meter and the anti-alias decimator in front of it.
#pragma once

#include <cstdint>

#include "calvex.h"

namespace calvex {

// Coefficients of the six chain stages for one lamp.
struct FlickerLamp {
    const float *b[CALVEX_FLICKER_STAGES];
    const float *a[CALVEX_FLICKER_STAGES];
    float gain_constant;
};

extern const uint32_t kFlickerStageOrder[CALVEX_FLICKER_STAGES];
const FlickerLamp &flicker_lamp(int32_t lamp_voltage);

// Taps of the decimating low-pass for a decimation factor: unity gain, flat up to about 0.21 of the
// decimated rate, at least 80 dB down from 0.79 of it.
uint32_t decimator_length(uint32_t decimation);
void decimator_design(float *taps, uint32_t length, uint32_t decimation);

// One stage over a block of CALVEX_FLICKER_BLOCK values, in place, its history carried.
void iir_stage_run(iir_stage *stage, float *values);
void iir_stage_reset(iir_stage *stage);

}  // namespace calvex
