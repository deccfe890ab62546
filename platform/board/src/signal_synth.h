// Sample synthesis of a scenario: eight channels at 25,600 samples per second, converter
// counts after the scale.
#pragma once
#include <cstdint>
#include <vector>

#include "board/scenario.h"

namespace board::detail {

class SignalSynth {
 public:
  explicit SignalSynth(const Scenario& scenario);
  void SetScale(const SampleScale& scale) { scenario_.scale = scale; }
  // Writes `frames` frames of eight counts in ScenarioChannel order.
  void Generate(int16_t* out, int frames);
  // Moves on `samples` samples without producing them (lost converter reads).
  void Skip(uint64_t samples);
  uint64_t SampleIndex() const { return index_; }
  // Frequency of the fundamental at the last sample produced.
  double Frequency() const { return frequency_; }

 private:
  // Event times in samples, rounded to the nearest sample.
  struct Span {
    uint64_t start;
    uint64_t duration;
    uint64_t every;
  };
  bool Active(size_t event, uint64_t sample) const;
  double FrequencyAt(uint64_t sample) const;
  double GainAt(uint64_t sample, int channel) const;
  double ModulationAt(double t, int channel) const;
  // Angle of the fundamental (radians, without the channel's phase) at the current sample.
  double FundamentalAngle();

  Scenario scenario_;
  std::vector<Span> spans_;
  uint64_t index_ = 0;
  double frequency_;
  // The fundamental's angle is integrated exactly from the last frequency change.
  uint64_t segmentStart_ = 0;
  double segmentAngle_ = 0;
};

}  // namespace board::detail
