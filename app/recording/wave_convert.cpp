#include "recording/wave_convert.h"

#include <algorithm>
#include <cmath>

#include "records/ad_sample_block.h"

namespace {
constexpr int kDecimation = kAdBlockSamples / kWaveBlockSamples;
static_assert(kDecimation == 4);
constexpr double kCycleSamples = 512.0;
}  // namespace

void ConvertSampleBlock(WaveSampleBlock* out, const CWaveCalibTable& tables, const AdSampleBlock& in, bool lineVolts) {
  const int16_t* src = in.samples;
  int16_t* dst = out->samples;
  for (int n = 0; n < kWaveBlockSamples; ++n) {
    const int s = n * kDecimation;
    const int16_t un = src[3 * kAdBlockSamples + s];
    for (int c = 0; c < 3; ++c) {
      const int16_t u = tables.Lookup(c, src[c * kAdBlockSamples + s]);
      dst[c * kWaveBlockSamples + n] = lineVolts ? static_cast<int16_t>(u - un) : u;
      dst[(4 + c) * kWaveBlockSamples + n] = tables.Lookup(3 + c, src[(4 + c) * kAdBlockSamples + s]);
    }
    dst[3 * kWaveBlockSamples + n] = un;
    dst[7 * kWaveBlockSamples + n] = src[7 * kAdBlockSamples + s];
  }
  out->time = in.time;
}

void RotateSamples(int16_t* samples, int count, double angleDegrees) {
  if (count < 1 || !std::isfinite(angleDegrees)) return;
  const double shift = std::fmod(std::round(angleDegrees * kCycleSamples / 360.0), count);
  const int first = static_cast<int>(shift < 0 ? shift + count : shift);
  std::rotate(samples, samples + first, samples + count);
}
