// One measurement record per second of samples: frequency from zero crossings, windows of 10 cycles
// (12 on 60 Hz networks) that follow the measured frequency, spectra, r.m.s. aggregation of the windows of the second,
// powers, sequence components and the interval statistics.
#pragma once
#include <array>
#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

#include "clock_interval.h"
#include "dsp_settings.h"
#include "flicker_channel.h"
#include "fluctuation_meter.h"
#include "frequency_meter.h"
#include "interval_stats.h"
#include "spectrum.h"

struct SYSTEMTIME;

namespace loop {

class MeasureEngine {
 public:
  static constexpr uint32_t kChannels = 8;

  explicit MeasureEngine(const DspSettings& settings);

  // samples: 25 blocks, each 8 channels x 1024 int16 channel after channel; time: local time of
  // the second. Fills the whole record (17,041 words).
  void Compute(const int16_t* samples, const SYSTEMTIME& time, uint32_t* record);

  float LastFrequency() const { return m_Frequency; }

 private:
  struct ChannelSums {
    double rms2 = 0;
    std::array<double, 51> harm2{};                 // subgroup squares, orders 1..50
    std::array<std::complex<double>, 51> phasor{};  // r.m.s. phasors relative to U1
    std::array<double, 50> inter2{};
    std::array<double, 35> band2{};
  };
  struct PhaseSums {
    double p = 0;
    std::array<std::complex<double>, 51> harmPower{};  // U_h conj(I_h), orders 1..50
  };

  void AppendScaled(const int16_t* samples);
  void RunWindows();
  void Window(double start, double length);
  void Fill(uint32_t* record) const;
  void FillPowers(uint32_t* record) const;
  // U_h conj(I_h) of phase p and order h, averaged over the windows of the second.
  std::complex<double> HarmonicPower(uint32_t p, uint32_t h) const;
  void FillSequences(uint32_t* record) const;
  void RunFlicker(int64_t endSecond, uint32_t* record);

  DspSettings m_Settings;
  bool m_LineWiring;
  double m_NominalVolts;  // primary
  std::array<float, kChannels> m_Scale{};
  std::array<std::vector<float>, kChannels> m_History;  // scaled samples not yet windowed
  double m_WindowStart = 0;                             // in m_History
  size_t m_Cycles;                                      // per window: 10 at 50 Hz, 12 at 60 Hz
  float m_Frequency = 50.0F;
  FrequencyMeter m_FreqMeter;
  Spectrum m_Spectrum;
  std::vector<float> m_Resampled;  // kChannels x Spectrum::kPoints
  std::array<std::vector<std::complex<float>>, kChannels> m_Bins;

  // Sums over the windows of the current second.
  int m_Windows = 0;
  std::array<ChannelSums, kChannels> m_Ch{};
  std::array<double, 3> m_LineRms2{};
  std::array<PhaseSums, 3> m_Phase{};
  std::array<std::array<double, 3>, 2> m_Seq2{};  // [voltage/current][zero, positive, negative]
  std::complex<double> m_PosSeqPower{};           // U+ conj(I+)
  double m_Watt2P = 0, m_Watt2Q = 0;              // second wattmeter of three-wire wiring

  IntervalStats m_Stats;

  // Flicker: Pst every 10 minutes, Plt every 2 hours, aligned to the clock; the record carries
  // the last values, with the valid words set in the record that closes the interval.
  static constexpr int64_t kPstSeconds = 600, kPltSeconds = 7200;
  std::array<FlickerChannel, 3> m_Flicker;
  std::array<FluctuationMeter, 3> m_Fluctuation;
  ClockInterval m_PstInterval{kPstSeconds};
  std::array<double, 3> m_Pst{};
  std::array<FluctuationResult, 3> m_LastFluctuation{};
  std::array<double, 3> m_Plt{};
};

}  // namespace loop
