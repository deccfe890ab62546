// Sample synthesis of a scenario: eight channels at 25,600 samples per second, converter
// counts after the scale.
//
// Accuracy: the signal is made in runs of at most one read (64 samples) in which the frequency,
// the event levels and the flicker stay the same. Each run starts from the exact phase of every
// sine, worked out in double from the sample index (whole seconds and the rest apart, so that the
// precision does not depend on the time since the first read); within the run a sine is that
// phase turned by a table of exp(i n w), n < 64, made when its frequency changes. Against the
// closed form, in units of the fundamental's amplitude, every sine's amplitude error stays below
// 1e-15 and its phase error times its amplitude below 1e-13 rad (harmonic h: h times the
// fundamental's phase error), however long the signal runs; only the phase kept at a frequency
// change may gain 1e-15 rad each time. Counts are rounded half away from zero, then clipped.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "board/ioctl.h"
#include "board/scenario.h"

namespace board::detail {

class SignalSynth {
 public:
  explicit SignalSynth(const Scenario& scenario);
  void SetScale(const SampleScale& scale);
  // Writes `frames` frames of eight counts in ScenarioChannel order.
  void Generate(int16_t* out, int frames);
  // The same frames before rounding and clipping.
  void Synthesize(double* out, int frames);
  // Moves on `samples` samples without producing them (lost converter reads).
  void Skip(uint64_t samples);
  uint64_t SampleIndex() const { return index_; }
  // Frequency of the fundamental at the last sample produced.
  double Frequency() const { return frequency_; }

 private:
  static constexpr int kRun = gpm::kFramesPerRead;

  // Event times in samples, rounded to the nearest sample.
  struct Span {
    uint64_t start;
    uint64_t duration;
    uint64_t every;
    bool Active(uint64_t sample) const;
    // The first sample after `sample` where Active may change.
    uint64_t NextChange(uint64_t sample) const;
  };
  // exp(i n w) for the samples n of a run, w the angle per sample of a sine of `hz`.
  struct Turning {
    std::array<double, kRun> cos, sin;
    void Set(double hz);
  };
  // One sine of a channel. The fundamental (order 1) and the harmonics turn `order` times as fast
  // as the fundamental; an interharmonic (order 0) at its own `hz`. (re, im) is its amplitude,
  // relative to the fundamental's, times its own phase as a unit vector. It turns by
  // turnings_[turning]: its order's, or the interharmonic's own.
  struct Component {
    int order;
    double re, im;
    double hz;
    size_t turning;
  };
  void SetHarmonicTurnings();
  double FrequencyAt(uint64_t sample) const;
  double GainAt(uint64_t sample, int channel) const;
  uint64_t NextChange(uint64_t sample, bool frequencyOnly) const;
  // Starts a new segment when the frequency changes at the current sample.
  void FollowFrequency();
  // Phase of the fundamental (turns, without the channel's phase) at the current sample.
  double FundamentalTurns() const;
  // Flicker factor of the run's samples; false when no channel is modulated.
  bool Modulation(double* factor, int frames) const;
  // The next `frames` (<= kRun) samples, nothing changing among them.
  void SynthesizeRun(double* out, int frames);

  Scenario scenario_;
  std::vector<Span> spans_;
  // Components of channel c: components_[first_[c]] up to components_[first_[c + 1]].
  std::vector<Component> components_;
  std::array<size_t, kScenarioChannels + 1> first_{};
  // Turnings of the orders 1..maxOrder_ of the fundamental (those a channel uses), then the
  // interharmonics'.
  std::vector<Turning> turnings_;
  std::vector<bool> orderUsed_;
  int maxOrder_ = 1;
  std::vector<double> powerRe_, powerIm_;  // exp(i h a) of the fundamental's angle a in a run
  Turning flicker_;
  std::array<double, kScenarioChannels> countsPerUnit_{};  // sqrt(2) x rms / count size
  uint64_t index_ = 0;
  double frequency_;
  // The fundamental's phase is integrated exactly from the last frequency change.
  uint64_t segmentStart_ = 0;
  double segmentTurns_ = 0;
};

}  // namespace board::detail
