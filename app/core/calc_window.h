// The main program's calculation window: the last six AD blocks of each measurement record, the
// line frequency measured on them, and the cycles of a window (10 at 50 Hz, 12 at 60 Hz) resampled
// to the calculation library's points, so that harmonics, interharmonic groups, bands, r.m.s. and
// powers follow the line as IEC 61000-4-7 requires; then the library's window on them.
#pragma once
#include <cstdint>
#include <vector>

#include "core/ad_sampler.h"
#include "calvex.h"

class CCalcWindow {
 public:
  static constexpr int kChannels = 4;                            // of each kind
  static constexpr int kBlocks = 6;                              // 240 ms: 10 cycles down to 41.7 Hz, 12 down to 50 Hz
  static constexpr int kRawSamples = kBlocks * kAdBlockSamples;  // per channel
  static constexpr int kRate = 25600;                            // of the converter

  // nominalHz: 60, or else 50. A context that cannot be made is logged; Ready() is then false.
  explicit CCalcWindow(uint32_t nominalHz);
  ~CCalcWindow();
  CCalcWindow(const CCalcWindow&) = delete;
  CCalcWindow& operator=(const CCalcWindow&) = delete;

  bool Ready() const { return m_Ready; }
  device_context* Context() { return &m_Context; }

  // Converter counts of the last kRawSamples of each channel, channel after channel (voltages
  // L1, L2, L3, N; currents likewise). Measures the line frequency, resamples the window's cycles
  // and runs the library on them; returns the measurement point (null when not Ready).
  pq_context* Run(const int16_t* volt, const int16_t* cur);
  // The frequency the last window followed: measured, or the nominal when no phase voltage
  // gave a frequency within 15 % of it.
  float Frequency() const { return m_Frequency; }

  // Frequency of a channel's counts from its positive zero crossings over whole cycles; 0 when
  // there is no signal or fewer than two cycles.
  static double MeasureFrequency(const int16_t* samples, int count, double rate);

 private:
  // Every channel's points start + j step (j < m_Points) of its raw samples into the window.
  void Resample(const int16_t* volt, const int16_t* cur, double start, double step);

  const uint32_t m_Nominal;
  const uint32_t m_Cycles;
  const uint32_t m_Points;  // per channel of the library's window
  pq_context_definition m_Table[2];
  device_context_config m_Config{};
  device_context m_Context{};
  wiring_type_preprocessor m_Wiring{};
  bool m_Ready = false;
  float m_Frequency;
  std::vector<int16_t> m_Volt, m_Cur;  // the library's window
};
