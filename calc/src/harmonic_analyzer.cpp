// Harmonic analysis of one channel's spectrum (IEC 61000-4-7 groupings) and the phase step.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "calvex.h"
#include "calvex_math.h"
#include "channel_fft.h"
#include "harmonic_analyzer_internal.h"

namespace {

// These three settings are shared by all analysers, so a change affects every later computation.
// Method 1 wraps angles to -180 up to 180, the others to 0 up to 360.
uint32_t g_WrapMethod = 0;
uint32_t g_RelativeToRms = 0;
// Number of orders after the fundamental that enter the THD: 39 covers orders 2 to 40.
uint32_t g_ThdTermCount = 39;

// Indexed by the number of decimals, which angles_round_wrap limits to 4.
const float kPowersOfTen[5] = {1.0f, 10.0f, 100.0f, 1000.0f, 10000.0f};
const float kHalfUnits[5] = {0.5f, 0.05f, 0.005f, 0.0005f, 0.00005f};

// Percent of the reference R, 0 when there is none.
float Distortion(const float *values, uint32_t n, float reference) {
  // The negated test also rejects a NaN reference.
  if (!(reference > 0.0f)) return 0.0f;
  return static_cast<float>(calvex::root_sum_squares(values, n) * 100.0 / reference);
}

void Ratios(const float *values, float *ratios, uint32_t n, float reference) {
  if (reference == 0.0f) {
    std::fill(ratios, ratios + n, 0.0f);
    return;
  }
  const float inverse = 1.0f / (reference * 0.01f);
  for (uint32_t i = 0; i < n; ++i) ratios[i] = values[i] * inverse;
}

// Square root of the summed bin powers first..last-1, times the scaled root-two factor.
// The bin powers of a chunk are formed together (so that the divisions vectorise) and
// then added in bin order.
float BinGroup(const channel_fft *fft, uint32_t first, uint32_t last, float factor) {
  // Splitting into chunks does not change the result, because the powers are still added in bin
  // order: 100 bins make one chunk of 64 and one of 36. An empty range gives 0.
  constexpr uint32_t kChunk = 64;
  const float nn = static_cast<float>(fft->length * fft->length);
  float power[kChunk];
  float sum = 0.0f;
  for (uint32_t m = first; m < last; m += kChunk) {
    const uint32_t count = std::min(kChunk, last - m);
    const calvex_complex *x = fft->output + m;
    for (uint32_t j = 0; j < count; ++j) power[j] = (x[j].re * x[j].re + x[j].im * x[j].im) / nn;
    for (uint32_t j = 0; j < count; ++j) sum += power[j];
  }
  return static_cast<float>(std::sqrt(static_cast<double>(sum)) * factor);
}

// Root of the squares of every second value from `first`.
float AlternateRoot(const float *values, uint32_t first, uint32_t n) {
  float sum = 0.0f;
  for (uint32_t i = first; i < n; i += 2) sum += values[i] * values[i];
  return static_cast<float>(std::sqrt(static_cast<double>(sum)));
}

// Uses the linked meter's r.m.s. only when the setting asks for it and a meter is linked, and
// otherwise the fundamental's subgroup.
float Reference(const harmonic_analyzer *a) {
  if (g_RelativeToRms != 0 && a->rms_link != nullptr && *a->rms_link != nullptr) return (*a->rms_link)->rms[0];
  return a->subgroup[0];
}

// At least one element is allocated, so null means a failed allocation and not a count of zero.
float *ZeroedArray(uint32_t n) { return static_cast<float *>(std::calloc(n == 0 ? 1 : n, sizeof(float))); }

float RoundWrap(float v, uint32_t decimals) {
  // An infinite angle would never leave the wrap loops below.
  if (!std::isfinite(v)) return 0.0f;
  // Keep the wrap loops short for far-out angles.
  if (std::fabs(v) >= 1.0e6f) v = std::fmod(v, 360.0f);
  // Rounding has to come before wrapping: with one decimal 359.97 rounds to 360.0, which then
  // wraps to 0. In the other order the result could equal the excluded upper limit.
  const float scale = kPowersOfTen[decimals];
  // Half units round up on both sides of zero (-30.0 stays -30.0 rather than becoming -29.999).
  v = static_cast<float>(std::floor((v + kHalfUnits[decimals]) * scale)) / scale;
  const float lower = g_WrapMethod == 1 ? -180.0f : 0.0f;
  const float upper = lower + 360.0f;
  while (v >= upper) v -= 360.0f;
  while (v < lower) v += 360.0f;
  return v;
}

// First bin of 200 Hz band b and the bin after it: bands start at 2005 Hz.
struct BandBins {
  float origin;
  float width;
  // Converts hertz to bins. With a resolution of 5 Hz a band is 40 bins wide, so band 0 covers
  // bins 401 to 440 and band 1 starts at 441.
  explicit BandBins(float resolution) {
    const float inverse = 1.0f / resolution;
    width = inverse * 200.0f;
    origin = inverse * 2005.0f;
  }
  float first(uint32_t b) const { return origin + static_cast<float>(b) * width; }
};

}  // namespace

namespace calvex {

// Tells whether every bin that harmonic_analyzer_compute would read lies within the spectrum, so
// the limits here must follow any change of the ranges there.
bool harmonic_analysis_fits(uint32_t n, float resolution, uint32_t k, uint32_t harmonic_count, uint32_t subgroup_count,
                            uint32_t interharmonic_count, uint32_t band_count) {
  const uint64_t bins = n / 2 + 1;
  // The highest order also reads the bin above its centre, so orders * k + 1 must be a valid
  // index. For 50 orders and k = 10 at least 502 bins are needed. The 64-bit products cannot wrap.
  const uint64_t orders = std::max(harmonic_count, subgroup_count);
  if (k == 0 || orders * k + 2 > bins || static_cast<uint64_t>(interharmonic_count) * k > bins) return false;
  if (band_count == 0) return true;
  const BandBins bands(resolution);
  // End of the last band, exclusive. With 5 Hz bins 35 bands end at 1801, which takes a transform
  // length of at least 3600.
  const float last = bands.first(band_count - 1) + bands.width;
  return last <= static_cast<float>(bins);
}

}  // namespace calvex

extern "C" {

void calvex_set_round_degree_method(uint32_t method) {
  if (method <= 2) g_WrapMethod = method;
}

void calvex_set_harm_relative(uint32_t flag) { g_RelativeToRms = flag; }

// The count includes the fundamental, so 40 stores 39 terms.
void calvex_set_thd_count(uint32_t count) { g_ThdTermCount = count - 1u; }

// Clears the structure without freeing, so an analyser already in use must be destroyed first. On
// failure everything allocated so far is released again.
int harmonic_analyzer_init(harmonic_analyzer *a, const device_context_config *config) {
  std::memset(a, 0, sizeof *a);
  a->harmonic_count = config->harmonic_count;
  a->subgroup_count = config->harmonic_subgroup_count;
  a->interharmonic_count = config->interharmonic_count;
  a->band_count = config->band_count;
  a->harmonic = ZeroedArray(a->harmonic_count);
  a->phase = ZeroedArray(a->harmonic_count);
  a->harmonic_ratio = ZeroedArray(a->harmonic_count);
  a->subgroup = ZeroedArray(a->subgroup_count);
  a->subgroup_ratio = ZeroedArray(a->subgroup_count);
  a->interharmonic = ZeroedArray(a->interharmonic_count);
  a->interharmonic_ratio = ZeroedArray(a->interharmonic_count);
  a->band = ZeroedArray(a->band_count);
  a->band_ratio = ZeroedArray(a->band_count);
  // A heap cell holding one pointer to the meter. The cell belongs to the analyser, the meter does
  // not.
  a->rms_link = static_cast<rms_meter **>(std::calloc(1, sizeof(rms_meter *)));
  const float *arrays[] = {a->harmonic,       a->phase,         a->harmonic_ratio,      a->subgroup,
                           a->subgroup_ratio, a->interharmonic, a->interharmonic_ratio, a->band,
                           a->band_ratio};
  const bool complete = a->rms_link != nullptr &&
                        std::all_of(std::begin(arrays), std::end(arrays), [](const float *p) { return p != nullptr; });
  if (!complete) {
    harmonic_analyzer_destroy(a);
    return CALVEX_EINVAL;
  }
  return CALVEX_OK;
}

// Keeps only the pointer, so the meter must stay valid while it is linked. Linking null returns
// the reference to the fundamental's subgroup.
void harmonic_analyzer_link_rms(harmonic_analyzer *analyzer, rms_meter *meter) { *analyzer->rms_link = meter; }

int harmonic_analyzer_destroy(harmonic_analyzer *a) {
  float **arrays[] = {&a->harmonic,       &a->phase,         &a->harmonic_ratio,      &a->subgroup,
                      &a->subgroup_ratio, &a->interharmonic, &a->interharmonic_ratio, &a->band,
                      &a->band_ratio};
  for (float **array : arrays) {
    std::free(*array);
    *array = nullptr;
  }
  std::free(a->rms_link);
  a->rms_link = nullptr;
  return CALVEX_OK;
}

// Fills magnitudes first, then the ratios and distortions that depend on them. If the counts do
// not fit the spectrum it returns early and the previous results stay in place.
void harmonic_analyzer_compute(const channel_fft *fft, harmonic_analyzer *a) {
  if (a->subgroup_count == 0 ||
      !calvex::harmonic_analysis_fits(fft->length, fft->resolution, fft->fundamental_bin, a->harmonic_count,
                                      a->subgroup_count, a->interharmonic_count, a->band_count))
    return;
  // A sine of amplitude 100 leaves 50 in its bin after division by the length, and the root of two
  // turns that into the r.m.s. of 70.7. The DC value has no mirrored half and takes the plain
  // scale.
  const float factor = static_cast<float>(static_cast<double>(fft->scale) * 1.4142135623730951);
  const uint32_t k = fft->fundamental_bin;

  a->dc = static_cast<float>(static_cast<double>(fft->scale) *
                             std::sqrt(static_cast<double>(calvex::channel_fft_bin_power(fft, 0))));

  const uint32_t orders = std::max(a->harmonic_count, a->subgroup_count);
  for (uint32_t i = 0; i < orders; ++i) {
    // Index i holds order i + 1, centred on this bin. The subgroup adds the bin on either side,
    // while the harmonic uses the centre alone and also yields the phase.
    const uint32_t c = (i + 1) * k;
    if (i < a->subgroup_count) a->subgroup[i] = BinGroup(fft, c - 1, c + 2, factor);
    if (i < a->harmonic_count) {
      const float power = calvex::channel_fft_bin_power_phase(fft, c, &a->phase[i]);
      a->harmonic[i] = static_cast<float>(std::sqrt(static_cast<double>(power)) * factor);
    }
  }
  // Takes the bins between two orders that their subgroups leave over: with k = 10, group 0 covers
  // bins 2 to 8 and group 1 bins 12 to 18.
  for (uint32_t j = 0; j < a->interharmonic_count; ++j)
    a->interharmonic[j] = BinGroup(fft, j * k + 2, (j + 1) * k - 1, factor);

  const BandBins bands(fft->resolution);
  for (uint32_t b = 0; b < a->band_count; ++b) {
    const float first = bands.first(b);
    a->band[b] = BinGroup(fft, static_cast<uint32_t>(first), static_cast<uint32_t>(first + bands.width), factor);
  }

  const uint32_t sc = a->subgroup_count;
  // Total of all orders above the fundamental in measured units, not limited by the THD term
  // count. The check at the top ensures that sc - 1 cannot wrap.
  a->harmonic_total = calvex::root_sum_squares(a->subgroup + 1, sc - 1);
  const float r = Reference(a);
  a->thd = Distortion(a->subgroup + 1, std::min(g_ThdTermCount, sc - 1), r);
  a->interharmonic_distortion = Distortion(a->interharmonic, a->interharmonic_count, r);
  a->band_distortion = Distortion(a->band, a->band_count, r);
  a->dc_ratio = r > 0.0f ? a->dc / r * 100.0f : 0.0f;

  Ratios(a->subgroup, a->subgroup_ratio, sc, r);
  Ratios(a->interharmonic, a->interharmonic_ratio, a->interharmonic_count, r);
  Ratios(a->band, a->band_ratio, a->band_count, r);
  // Single-bin harmonics are always related to their own fundamental, whatever the reference
  // setting. Element 0 exists even with a harmonic count of zero.
  Ratios(a->harmonic, a->harmonic_ratio, a->harmonic_count, a->harmonic[0]);

  // Index 1 is order 2, so even orders start there and odd ones at index 2, which leaves out the
  // fundamental. The inputs are percentages already, so these must follow the Ratios calls.
  a->even_distortion = AlternateRoot(a->subgroup_ratio, 1, sc);
  a->odd_distortion = AlternateRoot(a->subgroup_ratio, 2, sc);
}

// Shifting the time origin by the reference angle turns order n by n times that angle: with a
// reference of 0.2, order 3 goes from 1.0 to 0.4. The reference must be in the same unit as the
// phases, so for radians this comes before harmonic_phase_degrees.
void harmonic_phase_relative(harmonic_analyzer *a, float reference) {
  for (uint32_t i = 0; i < a->harmonic_count; ++i) a->phase[i] -= static_cast<float>(i + 1) * reference;
}

// Converts radians in place, so it may run only once after each computation.
void harmonic_phase_degrees(harmonic_analyzer *a) {
  for (uint32_t i = 0; i < a->harmonic_count; ++i) a->phase[i] = static_cast<float>(a->phase[i] * 57.29577951308232);
}

void angles_round_wrap(float *degrees, uint32_t n, uint32_t decimals) {
  decimals = std::min(decimals, 4u);
  for (uint32_t i = 0; i < n; ++i) degrees[i] = RoundWrap(degrees[i], decimals);
}

// Expects degrees, so harmonic_phase_degrees has to run first.
void harmonic_phase_round_wrap(harmonic_analyzer *a, uint32_t decimals) {
  angles_round_wrap(a->phase, a->harmonic_count, decimals);
}

}  // extern "C"
