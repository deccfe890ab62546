// Flicker meter of one voltage channel after IEC 61000-4-15 (230 V lamp): squaring demodulator
// on the channel decimated to 1600 Hz, normalisation by the mean square (1st order, 27.3 s),
// band-pass 0.05-35 Hz, lamp-eye weighting, squaring and 300 ms smoothing give the
// instantaneous flicker sensation; its 10-minute percentiles give Pst. Beside it, the half-cycle
// r.m.s. envelope gives the voltage fluctuation and the count of voltage changes.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace loop {

struct Biquad {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  double z1 = 0, z2 = 0;
  double Run(double x) {
    const double y = b0 * x + z1;
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return y;
  }
  double Gain(double f, double rate) const;  // |H| at f
  // Settles the state on a constant input; returns the constant output.
  double Prime(double x) {
    const double y = x * (b0 + b1 + b2) / (1.0 + a1 + a2);
    z2 = b2 * x - a2 * y;
    z1 = b1 * x - a1 * y + z2;
    return y;
  }
};

struct FluctuationResult {
  double pst = 0;
  double range = 0;  // max - min of the half-cycle r.m.s., volts
  uint32_t changes = 0;
};

class FlickerMeter {
 public:
  static constexpr int kDecimation = 16;
  static constexpr double kRate = 25600.0 / kDecimation;

  explicit FlickerMeter(double lineFrequency);

  // Feeds samples at 25.6 kHz (a multiple of 16). `nominal` is the nominal r.m.s. voltage.
  void Feed(const float* samples, size_t count, double nominal);
  // Pst, fluctuation and changes of what was fed since the last call; starts a new interval.
  FluctuationResult CloseInterval();
  bool HasData() const { return !m_Pinst.empty(); }

  // Instantaneous flicker sensation of the last sample (tests).
  double LastPinst() const { return m_LastPinst; }

 private:
  void Step(double square, double nominal);

  std::array<Biquad, 6> m_Chain{};  // high-pass, 3 x low-pass, 2 x weighting
  double m_Scale = 1;
  double m_Mean = -1;     // running mean square (normalisation), -1 until the first cycle
  double m_InitSum = 0;
  size_t m_InitCount = 0;
  double m_MeanAlpha;
  double m_Smooth = 0;    // 300 ms smoothing
  double m_SmoothAlpha;
  double m_LastPinst = 0;
  uint64_t m_Steps = 0;
  std::vector<float> m_Pinst;  // 100 per second

  // Half-cycle r.m.s. envelope (one cycle, refreshed every half cycle).
  std::vector<double> m_Cycle;
  size_t m_CyclePos = 0;
  size_t m_HalfCount = 0;
  double m_EnvMin = 0, m_EnvMax = 0;
  bool m_EnvSeen = false;
  double m_Extreme = 0;
  int m_Direction = 0;
  uint32_t m_Changes = 0;
};

// Plt of a run of Pst values: cube root of their mean cube.
double LongTermFlicker(const std::vector<double>& pst);

}  // namespace loop
