// The flicker and fluctuation record handed to the protocol plug-in, and the near-integer
// adjustment of a Pst value that it and the fluctuation page apply.
#pragma once
#include <cstdint>

struct MeasureRecord;

struct FluctuationRecord {
  uint32_t pstValid;        // Pst validity word of the measurement record
  uint32_t pltValid;        // Plt validity word
  uint32_t wye;             // 1 in wiring category 4 with sub-type 1, else 0
  float pst[3];             // L1..L3, near-integer adjusted
  float plt[3];             // L1..L3
  float fluctuation[3];     // voltage fluctuation L1..L3, percent of the nominal
  float changesPerHour[3];  // voltage changes of the last Pst interval x 60
};
static_assert(sizeof(FluctuationRecord) == 60);

// A value from 0.15 below to 0.38 above an integer is drawn into that integer's band of
// -0.05 .. +0.05 in steps of 0.02 (1.90 -> about 1.96, 2.10 -> about 2.04); values below 0.85
// and all others are returned as they are.
float AdjustNearInteger(float x);

// The record of one measurement record; `wye` as above.
FluctuationRecord MakeFluctuationRecord(const MeasureRecord& record, uint32_t wye);
