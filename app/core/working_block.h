// The detection inputs of one AD block: the working block (the six phase channels of the
// staging area followed by the last 256 samples of each channel of the previous block), its
// live waveform (every fourth sample) and the half-cycle r.m.s. values (one-cycle r.m.s. of
// 512 samples, refreshed every 256).
#pragma once
#include <array>
#include <cstdint>

class CWorkingBlock {
 public:
  static constexpr int kBlockSamples = 1024;
  static constexpr int kTailSamples = 256;
  static constexpr int kChannels = 6;  // voltages L1-L3, currents L1-L3
  static constexpr int kLiveSize = 1920;

  // Builds the working block from staging channels 0-5 (kBlockSamples each), converts its
  // voltages into line values when asked, keeps the new tails and fills the live waveform.
  void Build(const int16_t* staging, bool lineVoltages);
  // U[p][q] and I[p][q]: r.m.s. in counts times the scale (primary units per count).
  void ComputeHalfCycleRms(double voltageScale, double currentScale, float u[3][4], float i[3][4]) const;

  const int16_t* LiveWave() const { return m_Live.data(); }
  const int16_t* Samples() const { return m_Block.data(); }

 private:
  double QuarterRms(int channel, int quarter) const;

  std::array<int16_t, kChannels*(kBlockSamples + kTailSamples)> m_Block{};
  std::array<int16_t, kChannels * kTailSamples> m_Tails{};
  std::array<int16_t, kLiveSize> m_Live{};
};
