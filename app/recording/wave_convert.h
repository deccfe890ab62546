// Conversion of one sample block of the acquisition core into a recorded block: every fourth
// sample (25,600 to 6400 samples per second), calibrated by table lookup.
#pragma once

#include "recording/wave_calib_table.h"
#include "recording/wave_sample_block.h"

struct AdSampleBlock;

// Ua, Ub, Uc from the tables of U1-U3 (minus the raw U4 when `lineVolts`), Un the raw U4;
// Ia, Ib, Ic from the tables of I1-I3, In the raw I4; the time stamp copied.
void ConvertSampleBlock(WaveSampleBlock* out, const CWaveCalibTable& tables, const AdSampleBlock& in, bool lineVolts);
