// Flicker meter of one voltage channel: anti-alias decimation, the lamp-eye-brain filter chain,
// normalisation to the mean r.m.s., the logarithmic classifier, Pst and Plt.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "calvex.h"
#include "flicker_filters.h"

namespace {

// The histogram has this many logarithmic classes from kClassMin up to kClassMax. init copies the
// counts and limits into the meter, and the later functions read them from there.
constexpr int32_t kClassCount = 16384;
constexpr float kClassMin = 0.0001f;
constexpr float kClassMax = 6400.0f;
// Counted in decimated values, not input samples: at 400 values a second 24000 of them last 60
// seconds.
constexpr int32_t kSettlingSamples = 24000;
constexpr int32_t kPstSeconds = 600;
constexpr int32_t kPltCount = 12;
constexpr int32_t kDefaultLamp = 230;
constexpr int32_t kDefaultFrequency = 50;
constexpr float kPltExponent = 0.3333333432674408f;
constexpr float kMaxPst = 100.0f;
constexpr uint32_t kHistoryBlocks = 4;  // filter blocks of input between two moves of the history

// Percentiles of the smoothed Pst formula, in the order they are searched.
constexpr float kPercentiles[] = {80.0f, 50.0f, 30.0f, 17.0f, 13.0f, 10.0f, 8.0f, 6.0f,
                                  4.0f,  3.0f,  2.2f,  1.5f,  1.0f,  0.7f,  0.1f};
// Must match the level indices used in PstFromHistogram, which address the table by position.
constexpr uint32_t kPercentileCount = sizeof kPercentiles / sizeof kPercentiles[0];

// Integer division, so the decimated rate is only near 400 or 480 a second: 25600 samples a second
// at 60 Hz give 53 and a true rate of about 483. Rates below the target are not decimated at all.
int32_t Decimation(int32_t sample_rate, int32_t frequency) {
  return std::max(1, sample_rate / (frequency == 60 ? 480 : 400));
}

// Mean window r.m.s. since the last normalisation, in counts; false when there is none to use.
bool MeanRms(const flicker_meter *m, float *mean) {
  // The sum is in scaled units and dividing by the scale brings it back to counts. With a scale
  // still at zero the result is infinite or NaN, which Normalise treats as no voltage.
  if (m->rms_count == 0) return false;
  *mean = m->rms_sum / static_cast<float>(m->rms_count) / m->scale;
  return true;
}

// New reference and gain; a channel without voltage gets gain 0 so its values stay in class 0.
void Normalise(flicker_meter *m, float mean) {
  // Chain squares its signal twice, so its output grows with the fourth power of the input.
  // Dividing by the fourth power of the mean makes the result independent of the voltage level.
  // The window sum restarts here, so each mean covers only the windows since the last
  // normalisation.
  const bool live = std::isfinite(mean) && mean > 0.0f;
  m->reference_rms = m->mean_rms = live ? mean : 0.0f;
  const float square = m->reference_rms * m->reference_rms;
  m->gain = live ? m->gain_constant / (4.0f * square * square) : 0.0f;
  // A tiny mean can underflow to zero when squared and make the quotient infinite.
  if (!std::isfinite(m->gain)) m->gain = 0.0f;
  m->rms_sum = 0.0f;
  m->rms_count = 0;
}

// Brings the filters and the sample path back to their start, with gain 0 until settling ends. The
// histogram, the Pst sum and the scale are left alone. fir_length must already be set, since it
// decides how much history is zeroed and where new samples are appended.
void RestartSettling(flicker_meter *m) {
  m->settle_count = 0;
  m->settled = 0;
  m->rms_count = 0;
  m->gain = 0.0f;
  m->rms_sum = 0.0f;
  for (iir_stage &s : m->stage) calvex::iir_stage_reset(&s);
  // The filter starts on a zero history.
  if (m->fir_history != nullptr) std::memset(m->fir_history, 0, m->fir_length * sizeof(float));
  m->history_fill = m->fir_length;
  m->fir_phase = 0;
  m->block_fill = 0;
}

// Counts each filtered value in a logarithmic class, once the filters have settled. Settling
// values are only counted, and the block that completes settling is not classified either: it sets
// the first gain from the windows gathered so far.
void Classify(flicker_meter *m, const float *values, uint32_t k) {
  if (m->settle_count < m->setting_settling) {
    m->settle_count += static_cast<int32_t>(k);
    float mean = 0.0f;
    // Without any window r.m.s. the gain stays 0, so values land in class 0 until a Pst close
    // finds a mean.
    if (m->settle_count >= m->setting_settling && MeanRms(m, &mean)) Normalise(m, mean);
    return;
  }
  m->settled = 1;
  // Scales to flicker level and expresses it in units of the lowest class in one multiplication.
  const float factor = m->gain / m->class_min;
  for (uint32_t j = 0; j < k; ++j) {
    float s = values[j] * factor;
    // The negated test also catches NaN and the zeros of a channel with gain 0, so the logarithm
    // is never negative and the class index never below 0.
    if (!(s > 1.0f)) s = 1.0f;
    // Class number is the logarithm of the level to the base class_ratio. With the defaults a
    // level of 1.0 gives s = 10000 and a class near 8395.
    const float c = m->inverse_log_ratio * std::log(s);
    const auto top = static_cast<float>(m->class_count - 1);
    // The comparison comes before the cast, so huge or infinite values go to the top class instead
    // of through an out-of-range conversion.
    m->histogram[c < top ? static_cast<int32_t>(c) : m->class_count - 1] += 1;
  }
}

// Runs one block through the chain in place. The stages do not run in index order, and each index
// is tied to its own order and coefficients. Squaring is not linear, so neither a stage nor a
// square can be moved across the other without changing the result.
void Chain(flicker_meter *m, float *x) {
  auto square = [](float *v) {
    for (uint32_t j = 0; j < CALVEX_FLICKER_BLOCK; ++j) v[j] *= v[j];
  };
  calvex::iir_stage_run(&m->stage[4], x);
  square(x);
  calvex::iir_stage_run(&m->stage[0], x);
  calvex::iir_stage_run(&m->stage[3], x);
  calvex::iir_stage_run(&m->stage[1], x);
  calvex::iir_stage_run(&m->stage[2], x);
  square(x);
  calvex::iir_stage_run(&m->stage[5], x);
}

// n samples as floats, eight at a time.
void ToFloat(float *to, const int16_t *from, uint32_t n) {
  // Copying through memcpy lets both pointers have any alignment. A run of 20 samples takes two
  // vectors and four single conversions.
  typedef int16_t Shorts __attribute__((vector_size(16)));
  typedef float Floats __attribute__((vector_size(32)));
  uint32_t j = 0;
  for (; j + 8 <= n; j += 8) {
    Shorts s;
    std::memcpy(&s, from + j, sizeof s);
    const Floats f = __builtin_convertvector(s, Floats);
    std::memcpy(to + j, &f, sizeof f);
  }
  for (; j < n; ++j) to[j] = static_cast<float>(from[j]);
}

// Low-pass output at the newest history sample: four independent eight-lane sums, in 256-bit
// registers where the processor has them (the lane order, and so the result, is the same either way).
// ThreadSanitizer cannot run the clone resolver during relocation, before it is set up.
#if defined(__SANITIZE_THREAD__)
#define CALVEX_AVX2_CLONES
#else
#define CALVEX_AVX2_CLONES __attribute__((target_clones("avx2", "default")))
#endif
CALVEX_AVX2_CLONES float Decimate(const flicker_meter *m) {
  typedef float Lanes __attribute__((vector_size(32)));
  constexpr uint32_t kLanes = 8, kSums = 4, kStep = kLanes * kSums;
  // Points at the oldest of the newest fir_length samples, so history_fill must be at least
  // fir_length. flicker_meter_input ensures this by keeping fir_length - 1 samples and adding at
  // least one before each call.
  const float *x = m->fir_history + m->history_fill - m->fir_length;
  const float *h = m->fir;
  const uint32_t length = m->fir_length;
  Lanes sums[kSums] = {};
  uint32_t k = 0;
  for (; k + kStep <= length; k += kStep)
    for (uint32_t j = 0; j < kSums; ++j) {
      Lanes a, b;
      std::memcpy(&a, h + k + j * kLanes, sizeof a);
      std::memcpy(&b, x + k + j * kLanes, sizeof b);
      sums[j] += a * b;
    }
  float sum = 0.0f;
  // Taps left over after the steps of 32: a length of 100 leaves 4 for this loop.
  for (; k < length; ++k) sum += h[k] * x[k];
  // Float addition depends on its order, so changing this grouping changes the last bits of the
  // output.
  const Lanes total = (sums[0] + sums[1]) + (sums[2] + sums[3]);
  float lanes = 0.0f;
  for (uint32_t j = 0; j < kLanes; ++j) lanes += total[j];
  return sum + lanes;
}

// Pst from the histogram, which it turns into complementary cumulative counts.
float PstFromHistogram(const flicker_meter *m, flicker_curve_point *curve, uint32_t pairs) {
  uint32_t *h = m->histogram;
  const int32_t count = m->class_count;
  // Summing from the top makes h[i] the number of values in class i or above: 5, 3, 2 becomes 10,
  // 5, 2. The caller must clear the histogram afterwards, or new values would be added to
  // cumulative counts.
  for (int32_t i = count - 2; i >= 0; --i) h[i] += h[i + 1];
  if (h[0] == 0) return 0.0f;
  const double total = h[0];
  if (curve != nullptr && pairs != 0) {
    // Spreads the points evenly over the classes: 1000 points over 16384 classes take every 16th.
    // With more points than classes the step is 1 and the points past the last class are zeroed.
    const uint32_t step = std::max<uint32_t>(1, static_cast<uint32_t>(count) / pairs);
    for (uint32_t j = 0; j < pairs; ++j) {
      const uint64_t c = static_cast<uint64_t>(j) * step;
      if (c >= static_cast<uint64_t>(count)) {
        curve[j] = flicker_curve_point{0.0f, 0.0f};
        continue;
      }
      curve[j].level = m->class_min * std::pow(m->class_ratio, static_cast<float>(c));
      curve[j].probability = static_cast<float>(h[c] / total);
    }
  }
  float level[kPercentileCount];
  // Carries over from one percentile to the next: the percentages fall, so the class that reaches
  // them can only move up.
  int32_t i = 0;
  for (uint32_t k = 0; k < kPercentileCount; ++k) {
    // Number of values that must lie at or above the level. Of 240000 values, 10 percent is 24000.
    // If class i - 1 still has 24600 and class i has 23800, x lies 0.75 of the way from i - 1 to
    // i.
    const float target = kPercentiles[k] * static_cast<float>(h[0]) * 0.01f;
    const auto limit = static_cast<uint32_t>(target);
    while (i < count && h[i] >= limit) ++i;
    if (i >= count) i = count - 1;
    // Keeps i - 1 a valid index when the percentile already falls in the lowest class.
    if (i < 2) i = 1;
    const float below = static_cast<float>(h[i - 1]), at = static_cast<float>(h[i]);
    // Equal neighbours (the top class holds the percentage): the position is the top class.
    const float x = std::fabs(at - below) > 1e-15f ? (target - below) / (at - below) + static_cast<float>(i - 1)
                                                   : static_cast<float>(i);
    // Class 0 also holds everything below class_min, so a position inside it counts as no flicker
    // rather than as class_min.
    level[k] = x >= 1.0f ? m->class_min * std::pow(m->class_ratio, x) : 0.0f;
  }
  const float third = 0.33333334f, fifth = 0.2f;
  // The indices follow kPercentiles: 0 to 2 are 80 to 30 percent, 3 to 7 are 17 to 6, 8 to 10 are
  // 4 to 2.2, 11 to 13 are 1.5 to 0.7 and 14 is 0.1. A steady level of 1.0 gives 0.5096 and a Pst
  // of about 0.714.
  const float pst2 = 0.08f * (level[0] + level[1] + level[2]) * third +
                     0.28f * (level[3] + level[4] + level[5] + level[6] + level[7]) * fifth +
                     0.0657f * (level[8] + level[9] + level[10]) * third +
                     0.0525f * (level[11] + level[12] + level[13]) * third + 0.0314f * level[14];
  const float pst = static_cast<float>(std::sqrt(static_cast<double>(pst2)));
  // NaN and values above the limit become 0 and are not clamped to the limit.
  return pst >= 0.0f && pst <= kMaxPst ? pst : 0.0f;
}

// Cube root of the mean cube over as many Pst values as were closed, not a fixed twelve. Values 1,
// 1 and 2 give the cube root of 10/3, about 1.49.
float Plt(const flicker_meter *m) {
  if (m->pst_count <= 0) return 0.0f;
  return std::pow(m->pst_cube_sum / static_cast<float>(m->pst_count), kPltExponent);
}

}  // namespace

extern "C" {

flicker_meter *flicker_meter_create(float sample_rate) {
  auto *m = static_cast<flicker_meter *>(std::calloc(1, sizeof(flicker_meter)));
  if (m == nullptr) return nullptr;
  // A failed init has already released its own buffers, so only the structure is left to free.
  if (flicker_meter_init(m, sample_rate) != CALVEX_OK) {
    std::free(m);
    return nullptr;
  }
  return m;
}

// Overwrites whatever the structure held without freeing it, so a meter already in use must go
// through flicker_meter_destroy first. The scale starts at 0 and has to be set before a mean can
// be used.
int flicker_meter_init(flicker_meter *m, float sample_rate) {
  if (m == nullptr) return CALVEX_EINVAL;
  std::memset(m, 0, sizeof *m);
  // The negated range test rejects NaN as well, and the upper bound keeps the conversion to
  // int32_t in range.
  if (!(sample_rate >= 1.0f && sample_rate < 2.0e9f)) return CALVEX_EINVAL;
  m->sample_rate = static_cast<int32_t>(sample_rate);
  m->class_count = m->setting_class_count = kClassCount;
  m->class_min = m->setting_min_level = kClassMin;
  m->setting_max_level = kClassMax;
  m->setting_settling = kSettlingSamples;
  m->setting_pst_seconds = kPstSeconds;
  m->setting_plt_count = kPltCount;
  // Chosen so that class 0 starts at kClassMin and the last class at kClassMax, which gives a
  // ratio of about 1.0011.
  m->class_ratio = static_cast<float>(std::pow(static_cast<double>(kClassMax / kClassMin), 1.0 / (kClassCount - 1)));
  m->inverse_log_ratio = static_cast<float>(1.0 / std::log(static_cast<double>(m->class_ratio)));
  // Buffers are sized once, for the 50 Hz decimation, and flicker_meter_select_lamp reuses them
  // without allocating.
  const auto decimation = static_cast<uint32_t>(Decimation(m->sample_rate, kDefaultFrequency));
  m->fir_capacity = calvex::decimator_length(decimation);
  // Room for the filter span and a block's worth of new inputs before the history moves down.
  m->history_capacity = m->fir_capacity + kHistoryBlocks * CALVEX_FLICKER_BLOCK * decimation;
  m->histogram = static_cast<uint32_t *>(std::calloc(kClassCount, sizeof(uint32_t)));
  m->fir = static_cast<float *>(std::calloc(m->fir_capacity, sizeof(float)));
  m->fir_history = static_cast<float *>(std::calloc(m->history_capacity, sizeof(float)));
  if (m->histogram == nullptr || m->fir == nullptr || m->fir_history == nullptr) {
    flicker_meter_destroy(m);
    // Leaves null buffers behind, which the other functions check for before they work.
    std::memset(m, 0, sizeof *m);
    return CALVEX_EINVAL;
  }
  // The stage orders must be in place before flicker_meter_select_lamp designs the coefficients.
  for (uint32_t s = 0; s < CALVEX_FLICKER_STAGES; ++s) {
    m->stage[s].order = calvex::kFlickerStageOrder[s];
    m->stage[s].block_length = CALVEX_FLICKER_BLOCK;
  }
  flicker_meter_select_lamp(m, kDefaultLamp, kDefaultFrequency);
  return CALVEX_OK;
}

// Redesigns the filters for a lamp and network and starts settling again, because the old filter
// histories do not fit the new coefficients. Any frequency other than 60 is handled as 50.
void flicker_meter_select_lamp(flicker_meter *m, int32_t lamp_voltage, int32_t frequency) {
  if (m == nullptr || m->fir == nullptr) return;
  m->lamp_voltage = lamp_voltage;
  m->frequency = frequency;
  m->gain_constant = calvex::flicker_gain_constant(lamp_voltage);
  m->samples_per_window = frequency == 60 ? 96 : 80;
  m->decimation = Decimation(m->sample_rate, frequency);
  calvex::flicker_design(lamp_voltage, frequency, static_cast<double>(m->sample_rate) / m->decimation, m->coefficients,
                         m->stage);
  // A 60 Hz decimation is never larger than the 50 Hz one the buffers were sized for.
  m->fir_length = std::min(m->fir_capacity, calvex::decimator_length(static_cast<uint32_t>(m->decimation)));
  calvex::decimator_design(m->fir, m->fir_length, static_cast<uint32_t>(m->decimation));
  RestartSettling(m);
}

// Factor from counts to the unit of the window r.m.s. values. It is applied when the mean is
// formed, so the scale set at that moment covers all windows in the sum.
void flicker_meter_set_scale(flicker_meter *m, float scale) {
  if (m != nullptr) m->scale = scale;
}

// Windows added during settling count too: they provide the first reference, and later ones the
// reference at each Pst close.
void flicker_meter_add_rms(flicker_meter *m, float rms) {
  if (m == nullptr) return;
  m->rms_sum += rms;
  m->rms_count += 1;
}

// Accepts blocks of any length, since the decimation phase, the history and the part-filled block
// persist between calls. With a decimation of 64, 100 samples make runs of 64 and 36, and the next
// call starts with a run of up to 28.
void flicker_meter_input(flicker_meter *m, const int16_t *samples, uint32_t n, float *output, uint32_t capacity) {
  if (m == nullptr || m->fir == nullptr || samples == nullptr) return;
  const uint32_t keep = m->fir_length - 1;
  const auto decimation = static_cast<uint32_t>(m->decimation);
  for (uint32_t k = 0; k < n;) {
    // Moves the history down only when a full decimation step may no longer fit, so the copy is
    // rare. The ranges can overlap, hence memmove.
    if (m->history_fill + decimation > m->history_capacity) {
      std::memmove(m->fir_history, m->fir_history + m->history_fill - keep, keep * sizeof(float));
      m->history_fill = keep;
    }
    const uint32_t run = std::min(decimation - m->fir_phase, n - k);
    ToFloat(m->fir_history + m->history_fill, samples + k, run);
    m->history_fill += run;
    m->fir_phase += run;
    k += run;
    if (m->fir_phase < decimation) continue;
    m->fir_phase = 0;
    m->block[m->block_fill++] = Decimate(m);
    if (m->block_fill < CALVEX_FLICKER_BLOCK) continue;
    m->block_fill = 0;
    Chain(m, m->block);
    Classify(m, m->block, CALVEX_FLICKER_BLOCK);
    // Once the capacity is used up further values are not written, but filtering and
    // classification go on. During settling the gain is 0 and so is the output.
    for (uint32_t j = 0; output != nullptr && j < CALVEX_FLICKER_BLOCK && capacity > 0; ++j, --capacity)
      *output++ = m->gain * m->block[j];
  }
}

int flicker_meter_pst(flicker_meter *m, float *pst_out, flicker_curve_point *curve_out, uint32_t curve_pairs) {
  if (m == nullptr || m->histogram == nullptr) return 0;
  // Nothing has been classified yet, so the call reports zeros and does not count towards Plt.
  if (m->settled == 0) {
    if (pst_out != nullptr) *pst_out = 0.0f;
    if (curve_out != nullptr) std::memset(curve_out, 0, curve_pairs * sizeof *curve_out);
    return 0;
  }
  // Without a window r.m.s. since the last close the previous reference stays.
  float ratio = 1.0f, mean = 0.0f;
  if (MeanRms(m, &mean)) {
    // Must be read before Normalise replaces it. The histogram was built with the old gain, and
    // level goes with the inverse fourth power of the reference while Pst is a square root of
    // level, hence the squared ratio below. A reference going from 200 to 210 scales Pst by about
    // 0.907.
    const float previous = m->reference_rms;
    Normalise(m, mean);
    ratio = m->reference_rms > 0.0f ? previous / m->reference_rms : 0.0f;
  }
  const float pst = ratio * ratio * PstFromHistogram(m, curve_out, curve_pairs);
  if (pst_out != nullptr) *pst_out = pst;
  m->pst_count += 1;
  m->pst_cube_sum += pst * pst * pst;
  std::memset(m->histogram, 0, static_cast<size_t>(m->class_count) * sizeof(uint32_t));
  // Number of Pst values since the last flicker_meter_plt, from which the caller can tell when a
  // Plt is due.
  return m->pst_count;
}

// Reads the Plt and begins a new Plt period, while flicker_meter_plt_peek leaves the running sum
// untouched.
void flicker_meter_plt(flicker_meter *m, float *plt_out) {
  if (m == nullptr) return;
  if (plt_out != nullptr) *plt_out = Plt(m);
  m->pst_count = 0;
  m->pst_cube_sum = 0.0f;
}

void flicker_meter_plt_peek(const flicker_meter *m, float *plt_out) {
  if (m != nullptr && plt_out != nullptr) *plt_out = Plt(m);
}

// Starts measuring afresh with the same lamp, filters and scale.
void flicker_meter_reset(flicker_meter *m) {
  if (m == nullptr || m->histogram == nullptr) return;
  RestartSettling(m);
  std::memset(m->histogram, 0, static_cast<size_t>(m->class_count) * sizeof(uint32_t));
  m->pst_count = 0;
  m->pst_cube_sum = 0.0f;
}

// Frees the buffers but not the structure itself. The cleared pointers make a second call harmless
// and turn later input and Pst calls into no-ops.
void flicker_meter_destroy(flicker_meter *m) {
  if (m == nullptr) return;
  std::free(m->histogram);
  std::free(m->fir);
  std::free(m->fir_history);
  m->histogram = nullptr;
  m->fir = nullptr;
  m->fir_history = nullptr;
}

int32_t flicker_meter_samples_per_window(const flicker_meter *m) { return m != nullptr ? m->samples_per_window : 0; }

int32_t flicker_meter_class_count(const flicker_meter *m) { return m != nullptr ? m->class_count : 0; }

}  // extern "C"
