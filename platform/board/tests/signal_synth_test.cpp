// The synthesiser against the closed form of its scenario over a whole simulated day: at
// checkpoints every component's amplitude and phase, fitted by least squares in long double, is
// compared with the closed form worked out exactly (integer arithmetic for the phases). Between
// checkpoints the day is skipped: skipping leaves the synthesiser in the very state that making
// the samples does (checked bit for bit across a frequency step). The frequencies are not binary
// fractions, so that nothing is exact by luck, and the fundamental steps away and back every
// hour, so its phase is carried through 24 frequency changes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <utility>
#include <vector>

#include "signal_synth.h"

namespace board::detail {
namespace {

using Real = long double;
constexpr uint64_t kRate = gpm::kSampleRate;
constexpr Real kTwoPi = 2 * std::numbers::pi_v<Real>;
constexpr SampleScale kScale{60, 1, 2, 1};
constexpr double kBase = 49.95, kStep = 50.3;  // Hz
constexpr uint64_t kHour = 3600 * kRate;
constexpr uint64_t kStepStart = 1000 * kRate, kStepLength = 19712;  // 0.77 s, past each hour
constexpr uint64_t kDipStart = 1800 * kRate;
constexpr int kWindow = 5120;  // about ten cycles
// Window starts past each hour: normal, and inside the dip and the over-current.
constexpr uint64_t kCheckpoints[] = {100 * kRate, kDipStart + 10 * kRate};
constexpr double kFlickerDepth = 0.01;  // of the envelope, peak: depth = 2 % peak to peak
constexpr double kFlickerRate = 8.8;
// The stated accuracy: 1e-15 of the fundamental's amplitude, and 1e-13 rad in phase plus 1e-15
// rad for each of the day's 48 frequency changes.
constexpr Real kAmplitudeBound = 1e-15L;
constexpr Real kPhaseBound = 1e-13L + 48 * 1e-15L;

// The fractional part of hz x samples / kRate, exact to long double: hz is an integer over a power
// of two, so its product with the whole seconds is an exact 128-bit integer over that power.
Real Turns(double hz, uint64_t samples) {
  int exponent;
  const double mantissa = std::frexp(hz, &exponent);
  const int shift = 53 - exponent;  // hz = numerator / 2^shift
  const auto numerator = static_cast<unsigned __int128>(std::ldexp(mantissa, 53));
  const unsigned __int128 product = numerator * (samples / kRate);
  const unsigned __int128 below = product & ((static_cast<unsigned __int128>(1) << shift) - 1);
  const Real fraction = std::ldexp(static_cast<Real>(below), -shift);
  const Real rest = static_cast<Real>(hz) * static_cast<Real>(samples % kRate) / kRate;
  const Real turns = fraction + rest;
  return turns - std::floor(turns);
}

Scenario DayScenario() {
  Scenario s;
  s.frequency = kBase;
  s.channels[kV1] = {230, 10, {{2, 5.0, 30}, {50, 1.0, -45}}, {{175.3, 0.5, 20}}};
  s.channels[kI1] = {5, -30, {{3, 10.0, 0}}, {}};
  s.flicker = {Flicker::Shape::Sine, 200 * kFlickerDepth, kFlickerRate, ChannelBit(kV1)};
  using Kind = ScenarioEvent::Kind;
  const double hour = 3600;
  s.events.push_back({Kind::FrequencyStep, 1000, 0.77, hour, 0, 100, kStep});
  s.events.push_back({Kind::Dip, 1800, 60, hour, ChannelBit(kV1), 70, 0});
  s.events.push_back({Kind::OverCurrent, 1800, 60, hour, ChannelBit(kI1), 150, 0});
  s.scale = kScale;
  return s;
}

// Phase of the fundamental in turns at `sample`: the base frequency with the steps so far.
Real FundamentalTurns(uint64_t sample) {
  const uint64_t steps = sample / kHour + (sample % kHour >= kStepStart + kStepLength ? 1 : 0);
  Real turns = Turns(kBase, sample - steps * kStepLength);
  for (uint64_t i = 0; i < steps; ++i) turns += Turns(kStep, kStepLength);
  return turns - std::floor(turns);
}

// A sine of the signal: its frequency, amplitude in counts and phase (rad) at a window's start.
struct Sine {
  double hz;
  Real amplitude;
  Real phase;
};

// The closed form of a channel at `sample`: each component, and for the modulated channel the
// two flicker sidebands of each.
std::vector<Sine> ClosedForm(const ChannelSignal& ch, Real countSize, Real gain, bool modulated, uint64_t sample) {
  const Real peak = std::numbers::sqrt2_v<Real> * ch.rms * gain / countSize;
  const Real angle = FundamentalTurns(sample) + static_cast<Real>(ch.phaseDeg) / 360;
  std::vector<Sine> sines{{kBase, peak, kTwoPi * angle}};
  for (const Harmonic& h : ch.harmonics) {
    sines.push_back({h.order * kBase, peak * h.percent / 100, kTwoPi * (h.order * angle + h.phaseDeg / 360)});
  }
  for (const Interharmonic& ih : ch.interharmonics) {
    const Real turns = Turns(ih.frequency, sample) + static_cast<Real>(ch.phaseDeg + ih.phaseDeg) / 360;
    sines.push_back({ih.frequency, peak * ih.percent / 100, kTwoPi * turns});
  }
  if (modulated) {
    // a sin(x) (1 + m sin(y)) = a sin(x) + a m / 2 [sin(x - y + pi / 2) + sin(x + y - pi / 2)]
    const Real flicker = kTwoPi * Turns(kFlickerRate, sample);
    const size_t carriers = sines.size();
    for (size_t k = 0; k < carriers; ++k) {
      const Sine c = sines[k];
      const Real side = c.amplitude * kFlickerDepth / 2;
      sines.push_back({c.hz - kFlickerRate, side, c.phase - flicker + std::numbers::pi_v<Real> / 2});
      sines.push_back({c.hz + kFlickerRate, side, c.phase + flicker - std::numbers::pi_v<Real> / 2});
    }
  }
  return sines;
}

// Least-squares amplitudes and phases of sines of the given frequencies in x[0..n).
std::vector<Sine> Fit(const std::vector<double>& x, const std::vector<Sine>& frequencies) {
  const size_t m = 2 * frequencies.size();
  std::vector<std::vector<Real>> a(m, std::vector<Real>(m + 1, 0));  // normal equations | rhs
  std::vector<Real> basis(m);
  for (size_t n = 0; n < x.size(); ++n) {
    for (size_t k = 0; k < frequencies.size(); ++k) {
      const Real w = kTwoPi * frequencies[k].hz * static_cast<Real>(n) / kRate;
      basis[2 * k] = std::sin(w);  // A sin(w + p) = A cos(p) sin(w) + A sin(p) cos(w)
      basis[2 * k + 1] = std::cos(w);
    }
    for (size_t i = 0; i < m; ++i) {
      for (size_t j = 0; j < m; ++j) a[i][j] += basis[i] * basis[j];
      a[i][m] += basis[i] * x[n];
    }
  }
  for (size_t col = 0; col < m; ++col) {  // Gauss-Jordan with partial pivoting
    size_t pivot = col;
    for (size_t i = col + 1; i < m; ++i) {
      if (std::fabs(a[i][col]) > std::fabs(a[pivot][col])) pivot = i;
    }
    std::swap(a[col], a[pivot]);
    for (size_t i = 0; i < m; ++i) {
      if (i == col) continue;
      const Real f = a[i][col] / a[col][col];
      for (size_t j = col; j <= m; ++j) a[i][j] -= f * a[col][j];
    }
  }
  std::vector<Sine> sines;
  for (size_t k = 0; k < frequencies.size(); ++k) {
    const Real c = a[2 * k][m] / a[2 * k][2 * k], s = a[2 * k + 1][m] / a[2 * k + 1][2 * k + 1];
    sines.push_back({frequencies[k].hz, std::hypot(c, s), std::atan2(s, c)});
  }
  return sines;
}

TEST(SignalSynth, EveryComponentFollowsTheClosedFormForADay) {
  const Scenario scenario = DayScenario();
  SignalSynth synth(scenario);
  std::vector<double> frames(kWindow * kScenarioChannels);
  Real worstAmplitude = 0, worstPhase = 0;
  for (uint64_t hour = 0; hour < 24; ++hour) {
    for (uint64_t checkpoint : kCheckpoints) {
      const uint64_t start = hour * kHour + checkpoint;
      synth.Skip(start - synth.SampleIndex());
      synth.Synthesize(frames.data(), kWindow);
      const bool inDip = checkpoint >= kDipStart;
      for (ScenarioChannel c : {kV1, kI1}) {
        const Real countSize = c == kV1 ? kScale.VoltsPerCount() : kScale.AmperesPerCount();
        const Real gain = !inDip ? 1.0L : c == kV1 ? 0.7L : 1.5L;
        const auto expected = ClosedForm(scenario.channels[c], countSize, gain, c == kV1, start);
        std::vector<double> x(kWindow);
        for (int n = 0; n < kWindow; ++n) x[n] = frames[n * kScenarioChannels + c];
        const auto fitted = Fit(x, expected);
        // Errors in units of the fundamental's amplitude (a phase error times the sine's amplitude):
        // a smaller sine is held to the same absolute error.
        const Real full = expected[0].amplitude;
        for (size_t k = 0; k < expected.size(); ++k) {
          const Real amplitude = std::fabs(fitted[k].amplitude - expected[k].amplitude) / full;
          const Real phase =
              std::fabs(std::remainder(fitted[k].phase - expected[k].phase, kTwoPi)) * expected[k].amplitude / full;
          worstAmplitude = std::max(worstAmplitude, amplitude);
          worstPhase = std::max(worstPhase, phase);
          EXPECT_LT(amplitude, kAmplitudeBound)
              << "hour " << hour << " channel " << c << " " << expected[k].hz << " Hz";
          EXPECT_LT(phase, kPhaseBound) << "hour " << hour << " channel " << c << " " << expected[k].hz << " Hz";
        }
      }
    }
  }
  std::printf("worst amplitude error %.3g, phase error %.3g (of the fundamental)\n",
              static_cast<double>(worstAmplitude), static_cast<double>(worstPhase));
}

// Made sample by sample or skipped, from before an hour's frequency step to past its end, the
// same samples follow, bit for bit.
TEST(SignalSynth, SkippingLeavesTheStateThatMakingTheSamplesLeaves) {
  const Scenario scenario = DayScenario();
  SignalSynth made(scenario), skipped(scenario);
  const uint64_t before = kHour + kStepStart - kRate, after = kHour + kStepStart + kStepLength + kRate;
  made.Skip(before);
  std::vector<double> frames(kWindow * kScenarioChannels);
  while (made.SampleIndex() + kWindow <= after) made.Synthesize(frames.data(), kWindow);
  made.Synthesize(frames.data(), static_cast<int>(after - made.SampleIndex()));
  skipped.Skip(after);
  std::vector<double> fromMade(frames.size()), fromSkipped(frames.size());
  made.Synthesize(fromMade.data(), kWindow);
  skipped.Synthesize(fromSkipped.data(), kWindow);
  EXPECT_EQ(made.Frequency(), skipped.Frequency());
  EXPECT_EQ(fromMade, fromSkipped);
}

}  // namespace
}  // namespace board::detail
