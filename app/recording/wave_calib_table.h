// Calibration of the recorded channels by table lookup: one table of 65,536 values per
// calibrated channel, computed once, so converting a sample costs no floating-point work.
#pragma once
#include <cstdint>
#include <memory>

// Gains and offsets of U1, U2, U3, I1, I2, I3.
struct WAVECALIBPARAM {
  float gain[6];
  int16_t offset[6];
};

class CWaveCalibTable {
 public:
  static constexpr int kTables = 6;

  // Fills the tables: entry x of table c is x * gain[c] - offset[c] in single precision,
  // truncated toward zero, kept as its low 16 bits. 0 when the memory cannot be had.
  int Build(const WAVECALIBPARAM& param);
  void Free();
  bool IsBuilt() const { return m_pTables != nullptr; }

  // Table `table` (0-5) at raw sample `raw`; Build must have succeeded.
  int16_t Lookup(int table, int16_t raw) const { return m_pTables[table * kTableSize + (raw + 32768)]; }

  // The calibrated value of one raw sample (what Build stores).
  static int16_t Calibrate(int16_t raw, float gain, int16_t offset);

 private:
  static constexpr int kTableSize = 65536;
  std::unique_ptr<int16_t[]> m_pTables;
};
