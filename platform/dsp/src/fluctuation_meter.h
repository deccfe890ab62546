// Voltage fluctuation of one voltage channel: the half-cycle r.m.s. envelope (one cycle of the
// channel's mean squares at 1600 Hz, refreshed every half cycle) gives the range over an interval
// and the count of voltage changes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace loop {

struct FluctuationResult {
  double range = 0;  // max - min of the half-cycle r.m.s., volts
  uint32_t changes = 0;
};

class FluctuationMeter {
 public:
  static constexpr int kDecimation = 16;
  static constexpr double kRate = 25600.0 / kDecimation;

  explicit FluctuationMeter(double lineFrequency);

  // Feeds samples in volts at 25.6 kHz (a multiple of 16). `nominal` is the nominal r.m.s. voltage.
  void Feed(const float* samples, size_t count, double nominal);
  // Range and changes of what was fed since the last call; starts a new interval.
  FluctuationResult CloseInterval();

 private:
  void Step(double square, double nominal);

  uint64_t m_Steps = 0;
  std::vector<double> m_Cycle;
  size_t m_CyclePos = 0;
  size_t m_HalfCount = 0;
  double m_EnvMin = 0, m_EnvMax = 0;
  bool m_EnvSeen = false;
  double m_Extreme = 0;
  int m_Direction = 0;
  uint32_t m_Changes = 0;
};

}  // namespace loop
