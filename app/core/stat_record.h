// Filling the per-record statistics values (StatRecord) from the voltage harmonic analysers
// of the three phases and the measured line voltages.
#pragma once
#include "calvex.h"
#include "core/stat_ring.h"

// The nominal line voltage in primary volts: StandVol x PtRatio, times 1.732 when StandVol is
// a phase value (wirings with phase voltages).
double NominalLineVoltage(double standVol, double ptRatio, bool lineVoltMode);

// Values 0-2 deviation of each line voltage from the nominal (percent), 3-5 fundamental,
// 6-8 THD, 9-11 even and 12-14 odd distortion, 15 + 49p harmonic ratios of orders 2-50,
// 162 + 50p the 50 interharmonic ratios. A phase without analyser gives zeros.
void FillStatRecord(const harmonic_analyzer* const analyzers[3], const float lineVoltRms[3], double nominalLine,
                    StatRecord* out);
