#include "core/stat_record.h"

#include <algorithm>

namespace {
constexpr float kSqrt3 = 1.732f;
constexpr int kHarmonicRatios = 49;  // orders 2-50
constexpr int kInterharmonicRatios = 50;
}  // namespace

double NominalLineVoltage(double standVol, double ptRatio, bool lineVoltMode) {
  const double nominal = standVol * ptRatio;
  return lineVoltMode ? nominal : nominal * static_cast<double>(kSqrt3);
}

void FillStatRecord(const harmonic_analyzer* const analyzers[3], const float lineVoltRms[3], double nominalLine,
                    StatRecord* out) {
  out->fill(0.0f);
  for (int p = 0; p < 3; ++p) {
    (*out)[p] = nominalLine > 0 ? static_cast<float>(100.0 * (lineVoltRms[p] - nominalLine) / nominalLine) : 0.0f;
    const harmonic_analyzer* a = analyzers[p];
    if (a == nullptr) continue;
    (*out)[3 + p] = a->harmonic_count > 0 ? a->harmonic[0] : 0.0f;
    (*out)[6 + p] = a->thd;
    (*out)[9 + p] = a->even_distortion;
    (*out)[12 + p] = a->odd_distortion;
    const int harmonics = std::min<int>(kHarmonicRatios, static_cast<int>(a->harmonic_count) - 1);
    for (int k = 0; k < harmonics; ++k) (*out)[15 + 49 * p + k] = a->harmonic_ratio[k + 1];
    const int inter = std::min<int>(kInterharmonicRatios, static_cast<int>(a->interharmonic_count));
    for (int j = 0; j < inter; ++j) (*out)[162 + 50 * p + j] = a->interharmonic_ratio[j];
  }
}
