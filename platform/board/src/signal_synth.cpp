#include "signal_synth.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "board/ioctl.h"

namespace board::detail {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kRate = gpm::kSampleRate;
constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();
// Stacked events saturate the converter long before this gain; the cap keeps every sample finite.
constexpr double kMaxGain = 1e100;

uint64_t ToSamples(double seconds) { return static_cast<uint64_t>(std::llround(seconds * kRate)); }

double Fraction(double turns) { return turns - std::floor(turns); }

// Phase in turns (0..1) of a sine of `hz` after `samples` samples, to about 1e-16 turns whatever
// the count: whole seconds and the rest are taken apart, each product with hz is split exactly
// into its double and the remainder, and only fractions of a turn are added up.
double Turns(double hz, uint64_t samples) {
  const auto seconds = static_cast<double>(samples / gpm::kSampleRate);
  const auto rest = static_cast<double>(samples % gpm::kSampleRate);
  const double cycles = hz * seconds;
  const double cyclesLow = std::fma(hz, seconds, -cycles);
  const double rotation = hz * rest;  // turns x kRate
  const double rotationLow = std::fma(hz, rest, -rotation);
  // Exact: kRate x the quotient is an integer and the difference lies on the grid of `rotation`.
  const double withinTurn = rotation - kRate * std::floor(rotation / kRate);
  return Fraction(Fraction(cycles) + cyclesLow + (withinTurn + rotationLow) / kRate);
}

// Converter count of a value: rounded half away from zero, within the int16 range.
int16_t ToCount(double value) {
  const double clipped = std::clamp(value, -32768.0, 32767.0);
  const int whole = static_cast<int>(clipped);  // toward zero
  const double rest = clipped - whole;          // exact
  return static_cast<int16_t>(whole + (rest >= 0.5) - (rest <= -0.5));
}

}  // namespace

bool SignalSynth::Span::Active(uint64_t sample) const {
  if (sample < start) return false;
  uint64_t since = sample - start;
  if (every > 0) since %= every;
  return since < duration;
}

uint64_t SignalSynth::Span::NextChange(uint64_t sample) const {
  if (duration == 0) return kNever;  // never active
  if (sample < start) return start;
  if (every == 0) return sample - start < duration ? start + duration : kNever;
  if (duration >= every) return kNever;  // active from the start on
  const uint64_t since = (sample - start) % every;
  return sample - since + (since < duration ? duration : every);
}

void SignalSynth::Turning::Set(double hz) {
  const double step = hz / kRate;
  for (int n = 0; n < kRun; ++n) {
    const double angle = kTwoPi * Fraction(n * step);
    cos[n] = std::cos(angle);
    sin[n] = std::sin(angle);
  }
}

SignalSynth::SignalSynth(const Scenario& scenario) : scenario_(scenario), frequency_(scenario.frequency) {
  for (const auto& e : scenario.events) {
    spans_.push_back({ToSamples(e.start), ToSamples(e.duration), ToSamples(e.every)});
  }
  for (const ChannelSignal& ch : scenario.channels) {
    for (const auto& h : ch.harmonics) maxOrder_ = std::max(maxOrder_, h.order);
  }
  turnings_.resize(static_cast<size_t>(maxOrder_) + 1);
  orderUsed_.assign(turnings_.size(), false);
  powerRe_.resize(turnings_.size());
  powerIm_.resize(turnings_.size());
  // A sine of amplitude a and phase p (turns) as a unit vector times a.
  const auto add = [this](int order, double amplitude, double turns, double hz, size_t turning) {
    const double angle = kTwoPi * Fraction(turns);
    components_.push_back({order, amplitude * std::cos(angle), amplitude * std::sin(angle), hz, turning});
  };
  for (int c = 0; c < kScenarioChannels; ++c) {
    first_[c] = components_.size();
    const ChannelSignal& ch = scenario.channels[c];
    if (ch.rms <= 0) continue;
    const double phase = ch.phaseDeg / 360;
    add(1, 1, phase, 0, 1);
    orderUsed_[1] = true;
    for (const auto& h : ch.harmonics) {
      add(h.order, h.percent / 100, h.order * phase + h.phaseDeg / 360, 0, static_cast<size_t>(h.order));
      orderUsed_[static_cast<size_t>(h.order)] = true;
    }
    for (const auto& ih : ch.interharmonics) {
      add(0, ih.percent / 100, phase + ih.phaseDeg / 360, ih.frequency, turnings_.size());
      turnings_.emplace_back().Set(ih.frequency);
    }
  }
  first_[kScenarioChannels] = components_.size();
  if (scenario.flicker.shape == Flicker::Shape::Sine) flicker_.Set(scenario.flicker.rateHz);
  SetHarmonicTurnings();
  SetScale(scenario.scale);
}

void SignalSynth::SetScale(const SampleScale& scale) {
  scenario_.scale = scale;
  for (int c = 0; c < kScenarioChannels; ++c) {
    const double countSize = c < kI1 ? scale.VoltsPerCount() : scale.AmperesPerCount();
    countsPerUnit_[c] = std::numbers::sqrt2 * scenario_.channels[c].rms / countSize;
  }
}

void SignalSynth::SetHarmonicTurnings() {
  for (int order = 1; order <= maxOrder_; ++order) {
    if (orderUsed_[static_cast<size_t>(order)]) turnings_[static_cast<size_t>(order)].Set(order * frequency_);
  }
}

double SignalSynth::FrequencyAt(uint64_t sample) const {
  double f = scenario_.frequency;
  for (size_t i = 0; i < spans_.size(); ++i) {
    const auto& e = scenario_.events[i];
    if (e.kind == ScenarioEvent::Kind::FrequencyStep && spans_[i].Active(sample)) f = e.frequency;
  }
  return f;
}

double SignalSynth::GainAt(uint64_t sample, int channel) const {
  double gain = 1;
  for (size_t i = 0; i < spans_.size(); ++i) {
    const auto& e = scenario_.events[i];
    if (e.kind != ScenarioEvent::Kind::FrequencyStep && (e.channels >> channel & 1) && spans_[i].Active(sample)) {
      gain = std::min(gain * e.levelPercent / 100, kMaxGain);
    }
  }
  return gain;
}

uint64_t SignalSynth::NextChange(uint64_t sample, bool frequencyOnly) const {
  uint64_t next = kNever;
  for (size_t i = 0; i < spans_.size(); ++i) {
    if (!frequencyOnly || scenario_.events[i].kind == ScenarioEvent::Kind::FrequencyStep) {
      next = std::min(next, spans_[i].NextChange(sample));
    }
  }
  return next;
}

void SignalSynth::FollowFrequency() {
  const double f = FrequencyAt(index_);
  if (f == frequency_) return;
  // New segment: the phase runs on continuously from where the old frequency left it.
  segmentTurns_ = FundamentalTurns();
  segmentStart_ = index_;
  frequency_ = f;
  SetHarmonicTurnings();
}

double SignalSynth::FundamentalTurns() const {
  return Fraction(segmentTurns_ + Turns(frequency_, index_ - segmentStart_));
}

bool SignalSynth::Modulation(double* factor, int frames) const {
  const Flicker& f = scenario_.flicker;
  if (f.shape == Flicker::Shape::None) return false;
  const double depth = f.depthPercent / 200;
  const double start = Turns(f.rateHz, index_);
  if (f.shape == Flicker::Shape::Square) {
    // High in the first half of each period.
    for (int n = 0; n < frames; ++n) {
      factor[n] = 1 + (Fraction(start + n * f.rateHz / kRate) < 0.5 ? depth : -depth);
    }
    return true;
  }
  const double re = depth * std::cos(kTwoPi * start), im = depth * std::sin(kTwoPi * start);
  for (int n = 0; n < kRun; ++n) factor[n] = 1 + (im * flicker_.cos[n] + re * flicker_.sin[n]);
  return true;
}

void SignalSynth::SynthesizeRun(double* out, int frames) {
  FollowFrequency();
  // exp(i h a) of the fundamental's angle a for every order h, by powers of exp(i a).
  const double angle = kTwoPi * FundamentalTurns();
  powerRe_[1] = std::cos(angle);
  powerIm_[1] = std::sin(angle);
  for (size_t h = 2; h < powerRe_.size(); ++h) {
    powerRe_[h] = powerRe_[h - 1] * powerRe_[1] - powerIm_[h - 1] * powerIm_[1];
    powerIm_[h] = powerRe_[h - 1] * powerIm_[1] + powerIm_[h - 1] * powerRe_[1];
  }
  double modulation[kRun];
  const bool modulated = Modulation(modulation, frames);
  for (int c = 0; c < kScenarioChannels; ++c) {
    const size_t begin = first_[c], end = first_[c + 1];
    if (begin == end) {
      for (int n = 0; n < frames; ++n) out[n * kScenarioChannels + c] = 0;
      continue;
    }
    // Whole runs are made (a table's length), only `frames` of them kept.
    double wave[kRun] = {};
    for (size_t k = begin; k < end; ++k) {
      const Component& component = components_[k];
      double re, im;  // the phase at the run's first sample
      if (component.order > 0) {
        re = powerRe_[static_cast<size_t>(component.order)];
        im = powerIm_[static_cast<size_t>(component.order)];
      } else {
        const double own = kTwoPi * Turns(component.hz, index_);
        re = std::cos(own);
        im = std::sin(own);
      }
      const double startRe = re * component.re - im * component.im;
      const double startIm = re * component.im + im * component.re;
      const Turning& turning = turnings_[component.turning];
      for (int n = 0; n < kRun; ++n) wave[n] += startIm * turning.cos[n] + startRe * turning.sin[n];
    }
    const double scale = countsPerUnit_[c] * GainAt(index_, c);
    const bool flicker = modulated && (scenario_.flicker.channels >> c & 1);
    for (int n = 0; n < frames; ++n) {
      out[n * kScenarioChannels + c] = scale * (flicker ? modulation[n] : 1.0) * wave[n];
    }
  }
  index_ += static_cast<uint64_t>(frames);
}

void SignalSynth::Synthesize(double* out, int frames) {
  while (frames > 0) {
    const uint64_t change = NextChange(index_, false);
    const int run = static_cast<int>(std::min<uint64_t>({static_cast<uint64_t>(frames), kRun, change - index_}));
    SynthesizeRun(out, run);
    out += run * kScenarioChannels;
    frames -= run;
  }
}

void SignalSynth::Generate(int16_t* out, int frames) {
  double values[kRun * kScenarioChannels];
  while (frames > 0) {
    const int chunk = std::min(frames, kRun);
    Synthesize(values, chunk);
    for (int i = 0; i < chunk * kScenarioChannels; ++i) out[i] = ToCount(values[i]);
    out += chunk * kScenarioChannels;
    frames -= chunk;
  }
}

void SignalSynth::Skip(uint64_t samples) {
  // Stop at every frequency change so the phase stays continuous.
  const uint64_t end = index_ + samples;
  while (index_ < end) {
    FollowFrequency();
    index_ = std::min(end, NextChange(index_, true));
  }
}

}  // namespace board::detail
