#include "signal_synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "board/ioctl.h"

namespace board::detail {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kDeg = std::numbers::pi / 180;
// Stacked events saturate the converter long before this gain; the cap keeps every sample finite.
constexpr double kMaxGain = 1e100;

uint64_t ToSamples(double seconds) { return static_cast<uint64_t>(std::llround(seconds * gpm::kSampleRate)); }

}  // namespace

SignalSynth::SignalSynth(const Scenario& scenario) : scenario_(scenario), frequency_(scenario.frequency) {
  for (const auto& e : scenario.events) {
    spans_.push_back({ToSamples(e.start), ToSamples(e.duration), ToSamples(e.every)});
  }
}

bool SignalSynth::Active(size_t event, uint64_t sample) const {
  const Span& span = spans_[event];
  if (sample < span.start) return false;
  uint64_t since = sample - span.start;
  if (span.every > 0) since %= span.every;
  return since < span.duration;
}

double SignalSynth::FrequencyAt(uint64_t sample) const {
  double f = scenario_.frequency;
  for (size_t i = 0; i < scenario_.events.size(); ++i) {
    const auto& e = scenario_.events[i];
    if (e.kind == ScenarioEvent::Kind::FrequencyStep && Active(i, sample)) f = e.frequency;
  }
  return f;
}

double SignalSynth::GainAt(uint64_t sample, int channel) const {
  double gain = 1;
  for (size_t i = 0; i < scenario_.events.size(); ++i) {
    const auto& e = scenario_.events[i];
    if (e.kind != ScenarioEvent::Kind::FrequencyStep && (e.channels >> channel & 1) && Active(i, sample)) {
      gain = std::min(gain * e.levelPercent / 100, kMaxGain);
    }
  }
  return gain;
}

double SignalSynth::ModulationAt(double t, int channel) const {
  const Flicker& f = scenario_.flicker;
  if (f.shape == Flicker::Shape::None || !(f.channels >> channel & 1)) return 1;
  double s = std::sin(kTwoPi * f.rateHz * t);
  if (f.shape == Flicker::Shape::Square) s = std::fmod(f.rateHz * t, 1.0) < 0.5 ? 1 : -1;
  return 1 + f.depthPercent / 200 * s;
}

double SignalSynth::FundamentalAngle() {
  double f = FrequencyAt(index_);
  if (f != frequency_) {
    // New segment: the angle runs on continuously from where the old frequency left it.
    double elapsed = static_cast<double>(index_ - segmentStart_) / gpm::kSampleRate;
    segmentAngle_ = std::fmod(segmentAngle_ + kTwoPi * frequency_ * elapsed, kTwoPi);
    segmentStart_ = index_;
    frequency_ = f;
  }
  double elapsed = static_cast<double>(index_ - segmentStart_) / gpm::kSampleRate;
  return segmentAngle_ + kTwoPi * frequency_ * elapsed;
}

void SignalSynth::Generate(int16_t* out, int frames) {
  for (int n = 0; n < frames; ++n, ++index_) {
    double t = static_cast<double>(index_) / gpm::kSampleRate;
    double angle = FundamentalAngle();
    for (int c = 0; c < kScenarioChannels; ++c) {
      const ChannelSignal& ch = scenario_.channels[c];
      double value = 0;
      if (ch.rms > 0) {
        double a = angle + ch.phaseDeg * kDeg;
        double wave = std::sin(a);
        for (const auto& h : ch.harmonics) {
          wave += h.percent / 100 * std::sin(h.order * a + h.phaseDeg * kDeg);
        }
        for (const auto& ih : ch.interharmonics) {
          wave += ih.percent / 100 * std::sin(kTwoPi * ih.frequency * t + (ch.phaseDeg + ih.phaseDeg) * kDeg);
        }
        value = std::numbers::sqrt2 * ch.rms * GainAt(index_, c) * ModulationAt(t, c) * wave;
      }
      double lsb = c < kI1 ? scenario_.scale.VoltsPerCount() : scenario_.scale.AmperesPerCount();
      double count = std::clamp(std::round(value / lsb), -32768.0, 32767.0);
      out[n * kScenarioChannels + c] = static_cast<int16_t>(count);
    }
  }
}

void SignalSynth::Skip(uint64_t samples) {
  // Step through frequency changes at read granularity so the angle stays continuous.
  while (samples > 0) {
    uint64_t step = std::min<uint64_t>(samples, gpm::kFramesPerRead);
    FundamentalAngle();
    index_ += step;
    samples -= step;
  }
}

}  // namespace board::detail
