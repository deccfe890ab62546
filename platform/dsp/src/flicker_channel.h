// Flicker of one voltage channel through the Calvex flicker meter (IEC 61000-4-15, 230 V or 120 V
// lamp): Pst of each interval, Plt of the Pst since the last Plt.
//
// The meter takes the channel's converter counts at 25.6 kHz (DC offset removed), not the
// 10-cycle windows resampled to 5120 points: the meter's filters are designed for a fixed sample
// rate, and the windows' rate follows the measured frequency (5120 points per 10 cycles), which
// would shift every modulation frequency with it; the counts are also the meter's native input
// and are decimated by its anti-alias filter. The windows give the meter its r.m.s. reference.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

struct flicker_meter;

namespace loop {

class FlickerChannel {
 public:
  // lampVolts: 120 or 230; voltsPerCount: the channel's scale; dcOffset: counts taken off every sample.
  FlickerChannel(uint32_t lineFrequency, int lampVolts, float voltsPerCount, int16_t dcOffset);

  // Converter counts at 25.6 kHz.
  void Feed(const int16_t* counts, size_t count);
  // The r.m.s. of one window, volts (the reference the meter normalises to).
  void AddWindowRms(double volts);
  // Pst of what was fed since the last call, 0 while the meter settles; starts a new interval.
  double ClosePst();
  // Plt of the Pst closed since the last call.
  double ClosePlt();

  // Largest instantaneous flicker sensation fed since the last call (tests).
  double TakePinstMax();

 private:
  struct Release {
    void operator()(flicker_meter* meter) const;
  };
  static constexpr size_t kChunk = 1024;  // counts per call of the meter

  std::unique_ptr<flicker_meter, Release> m_Meter;
  int16_t m_DcOffset;
  float m_PinstMax = 0;
};

}  // namespace loop
