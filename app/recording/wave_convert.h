// Conversion of one sample block of the acquisition core into a recorded block: every fourth
// sample (25,600 to 6400 samples per second), calibrated by table lookup; phase rotation of a
// sample array.
#pragma once
#include <cstdint>

#include "recording/wave_calib_table.h"
#include "recording/wave_sample_block.h"

struct AdSampleBlock;

// Ua, Ub, Uc from the tables of U1-U3 (minus the raw U4 when `lineVolts`), Un the raw U4;
// Ia, Ib, Ic from the tables of I1-I3, In the raw I4; the time stamp copied.
void ConvertSampleBlock(WaveSampleBlock* out, const CWaveCalibTable& tables, const AdSampleBlock& in, bool lineVolts);

// Rotates the array in place by an angle in degrees of a 512-sample cycle: angle x 512 / 360
// samples, to the nearest sample; a positive angle advances the phase (sample i takes the
// value of sample i + shift, wrapping around the array).
void RotateSamples(int16_t* samples, int count, double angleDegrees);
