// One statistics interval's values as stored in the daily statistics files: 896 bytes of 32-bit
// little-endian fields. Each quantity block has four rows: maximum, average, minimum, percentile.
#pragma once
#include <cstddef>
#include <cstdint>

struct CStatisticsRecord {
  int32_t voltMode;     // -1 none, 0 phase voltages, 1 line voltages
  float voltRms[4][3];  // [row][phase]
  float currRms[4][3];
  float voltThd[4][3];
  float currThd[4][3];
  float voltFund[4][3];
  float voltHarm[4][3][4];  // [row][phase][orders 3, 5, 7, 9]
  float currFund[4][3];
  float currHarm[4][3][4];
  float auxValuesA[4][3];
  float voltUnbalance[4];  // [row]
  float currUnbalance[4];
  float auxValuesB[4][3];
  float activePower[4];  // total, L1, L2, L3
  float reactivePower[4];
  float apparentPower[4];
  float powerFactor[4];
  float frequency;
  float pst[3];  // -1.0: no value
  float plt[3];

  CStatisticsRecord() : voltMode(0) { Clear(); }
  // Every value 0.0 and the flicker values -1.0; voltMode is kept.
  void Clear();
};
static_assert(sizeof(CStatisticsRecord) == 896);
static_assert(offsetof(CStatisticsRecord, voltHarm) == 244 && offsetof(CStatisticsRecord, currHarm) == 484 &&
              offsetof(CStatisticsRecord, voltUnbalance) == 724 && offsetof(CStatisticsRecord, auxValuesB) == 756 &&
              offsetof(CStatisticsRecord, frequency) == 868 && offsetof(CStatisticsRecord, plt) == 884);
