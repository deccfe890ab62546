// Window powers of each entry (per r.m.s. block), harmonic powers and the totals of a measurement point.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "calvex.h"
#include "window_steps.h"

namespace {

constexpr float kWindowHours = 5.5555556e-05f;  // 0.2 s in hours
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr uint32_t kDegreeDecimals = 2;
constexpr uint32_t kTotalEntries = 3;  // the neutral takes no part in the totals

uint32_t g_PfMethod = 0;

// At least one element is requested, so a count of zero does not yield a null that
// phase_power_init would take for a failed allocation.
float *ZeroedArray(uint32_t n) { return static_cast<float *>(std::calloc(n == 0 ? 1 : n, sizeof(float))); }

void FreeArray(float **array) {
  std::free(*array);
  *array = nullptr;
}

// One product is at most 2^30 in size, so it fits 32 bits, and even 2^32 of them stay within the
// 64-bit sum.
int64_t ProductSum(const int16_t *u, const int16_t *i, uint32_t n) {
  int64_t sum = 0;
  for (uint32_t k = 0; k < n; ++k) sum += static_cast<int32_t>(u[k]) * i[k];
  return sum;
}

// Cuts the window into equal blocks; samples left over by the division are not used, such as the
// last one of 1000 in 3 blocks of 333. Requires blocks to be non-zero and n to be at least blocks.
void BlockPowers(phase_power *w, const int16_t *u, const int16_t *i, uint32_t n, float multiplier, uint32_t blocks) {
  const uint32_t length = n / blocks;
  const float ke = kWindowHours / static_cast<float>(blocks);
  const float angle = w->voltage_analyzer->phase[0] - w->current_analyzer->phase[0];
  // The root taken below has no sign, so reactive power gets its sign from the fundamental phase
  // angle. That angle covers the whole window and so serves every block.
  const float sign = std::sin(static_cast<double>(angle)) >= 0.0 ? 1.0f : -1.0f;
  const rms_meter *vm = w->voltage_meter;
  const rms_meter *cm = w->current_meter;
  // Turns a sum of raw sample products into a mean power, applying both meters' scales.
  const float factor = cm->scale * vm->scale * multiplier / static_cast<float>(length);
  for (uint32_t b = 0; b < blocks; ++b) {
    const size_t start = static_cast<size_t>(b) * length;
    const double s = static_cast<double>(cm->rms[b]) * vm->rms[b] * multiplier;
    const double p = static_cast<double>(ProductSum(u + start, i + start, length)) * factor;
    w->apparent_power[b] = static_cast<float>(s);
    w->active_power[b] = static_cast<float>(p);
    // With s = 5 and p = 3, q is 4. With s = 5 and p = -5.001 the difference is negative, so q
    // stays 0 and pe becomes -5, which holds the power factor at -1.
    const double q2 = s * s - p * p;
    double q = 0.0, pe = std::copysign(s, p);  // rounding made |P| exceed S: keep P's sign
    if (q2 >= 0.0) {
      q = sign * std::sqrt(q2);
      pe = p;
    }
    double pf = s != 0.0 ? pe / s : 0.0;
    // Method 1 multiplies by the sign of the reactive power, so 0.8 becomes -0.8 when the current
    // leads.
    if (g_PfMethod == 1) pf *= sign;
    w->power_factor[b] = static_cast<float>(pf);
    w->reactive_power[b] = static_cast<float>(q);
    w->active_energy[b] = static_cast<float>(ke * pe);
    w->reactive_energy[b] = static_cast<float>(ke * q);
    w->apparent_energy[b] = static_cast<float>(ke * s);
  }
}

// Adds to the ratio sum and power total without clearing them, so phase_power_compute must zero
// both first. Index 0 is the fundamental and stays out of these two sums.
void HarmonicPowers(phase_power *w, float multiplier) {
  const harmonic_analyzer *va = w->voltage_analyzer;
  const harmonic_analyzer *ca = w->current_analyzer;
  for (uint32_t h = 0; h < w->harmonic_power_count; ++h) {
    const float d = va->phase[h] - ca->phase[h];
    w->harmonic_phase_difference[h] = d;
    w->harmonic_phase_difference_deg[h] = static_cast<float>(d * kDegreesPerRadian);
    w->harmonic_power[h] = static_cast<float>(static_cast<double>(ca->harmonic[h] * va->harmonic[h]) * multiplier *
                                              std::cos(static_cast<double>(d)));
    // The pass for h = 0 has already stored the fundamental power that all ratios divide by, so
    // the loop must run upwards.
    w->harmonic_power_ratio[h] =
        w->harmonic_power[0] != 0.0f ? w->harmonic_power[h] / w->harmonic_power[0] * 100.0f : 0.0f;
    if (h >= 1) {
      w->harmonic_power_ratio_sum += w->harmonic_power_ratio[h];
      w->harmonic_power_total += w->harmonic_power[h];
    }
  }
  // Only the degree values are rounded and wrapped; the radians stay as computed.
  angles_round_wrap(w->harmonic_phase_difference_deg, w->harmonic_power_count, kDegreeDecimals);
}

}  // namespace

extern "C" {

void calvex_set_pf_method(uint32_t method) { g_PfMethod = method; }

int phase_power_init(phase_power *w, harmonic_analyzer *voltage_analyzer, harmonic_analyzer *current_analyzer,
                     rms_meter *voltage_meter, rms_meter *current_meter) {
  if (w == nullptr) return CALVEX_EINVAL;
  // Clearing comes before the argument checks, so a failed init still leaves null arrays that
  // phase_power_destroy can take. Arrays from an earlier init must be released beforehand, or
  // their pointers are lost here.
  std::memset(w, 0, sizeof *w);
  if (voltage_analyzer == nullptr || current_analyzer == nullptr || voltage_meter == nullptr ||
      current_meter == nullptr)
    return CALVEX_EINVAL;
  const uint32_t count = std::min(voltage_analyzer->harmonic_count, current_analyzer->harmonic_count);
  // The loop writes count entries; readers may expect the subgroup count.
  const uint32_t powers = std::max(count, voltage_analyzer->subgroup_count);
  w->harmonic_power = ZeroedArray(powers);
  w->harmonic_power_ratio = ZeroedArray(powers);
  w->harmonic_phase_difference = ZeroedArray(voltage_analyzer->harmonic_count);
  w->harmonic_phase_difference_deg = ZeroedArray(voltage_analyzer->harmonic_count);
  if (w->harmonic_power == nullptr || w->harmonic_power_ratio == nullptr || w->harmonic_phase_difference == nullptr ||
      w->harmonic_phase_difference_deg == nullptr) {
    // Frees whichever arrays were obtained; freeing a null one does nothing.
    phase_power_destroy(w);
    std::memset(w, 0, sizeof *w);
    return CALVEX_EINVAL;
  }
  w->harmonic_power_count = count;
  w->harmonic_power_enabled = 1;
  w->power_enabled = 1;
  // The analyzers and meters are borrowed: they must outlive this object, and destroy does not
  // free them.
  w->voltage_analyzer = voltage_analyzer;
  w->current_analyzer = current_analyzer;
  w->voltage_meter = voltage_meter;
  w->current_meter = current_meter;
  return CALVEX_OK;
}

void phase_power_destroy(phase_power *w) {
  if (w == nullptr) return;
  FreeArray(&w->harmonic_power);
  FreeArray(&w->harmonic_phase_difference);
  FreeArray(&w->harmonic_phase_difference_deg);
  FreeArray(&w->harmonic_power_ratio);
}

int phase_power_compute(phase_power *w, const int16_t *u, const int16_t *i, uint32_t n, float multiplier) {
  if (w == nullptr || w->voltage_meter == nullptr || w->harmonic_power == nullptr || u == nullptr || i == nullptr)
    return CALVEX_EINVAL;
  const uint32_t blocks = std::min<uint32_t>(w->voltage_meter->value_count, CALVEX_RMS_MAX_VALUES);
  // The block count is still set when power is off, so the totals of the measurement point add
  // zeros from this entry.
  if (w->power_enabled == 0) {
    for (uint32_t b = 0; b < blocks; ++b) {
      w->active_power[b] = w->reactive_power[b] = w->power_factor[b] = 0.0f;
      w->active_energy[b] = w->reactive_energy[b] = w->apparent_energy[b] = 0.0f;
    }
    w->block_count = blocks;
    return CALVEX_OK;
  }
  if (blocks != 0) BlockPowers(w, u, i, n, multiplier, blocks);
  w->block_count = blocks;
  w->harmonic_power_total = 0.0f;
  w->harmonic_power_ratio_sum = 0.0f;
  if (w->harmonic_power_enabled != 0) HarmonicPowers(w, multiplier);
  w->harmonic_power_ratio_total = w->harmonic_power_ratio_sum;
  w->dc_power = w->current_analyzer->dc * w->voltage_analyzer->dc;
  w->dc_power_ratio = w->harmonic_power[0] != 0.0f ? w->dc_power / w->harmonic_power[0] * 100.0f : 0.0f;
  return CALVEX_OK;
}

// Channels lie one after another, n samples each, and the maps choose one per entry: channel 2
// with n = 5120 starts at sample 10240.
void pq_context_power_step(pq_context *pq, const pq_context_definition *d, const int16_t *u, const int16_t *i,
                           uint32_t n) {
  if (pq == nullptr || d == nullptr || u == nullptr || i == nullptr) return;
  for (uint32_t e = 0; e < CALVEX_ENTRY_COUNT; ++e)
    phase_power_compute(&pq->powers[e], u + static_cast<size_t>(d->voltage_map[e]) * n,
                        i + static_cast<size_t>(d->current_map[e]) * n, n, pq->power_multiplier);
  // Entry 0 sets the number of blocks for the totals, so the entries added here need the same
  // block count.
  const uint32_t blocks = pq->powers[0].block_count;
  pq->total_block_count = blocks;
  for (uint32_t b = 0; b < blocks; ++b) {
    float p = 0.0f, q = 0.0f, ep = 0.0f, eq = 0.0f;
    for (uint32_t e = 0; e < kTotalEntries; ++e) {
      p += pq->powers[e].active_power[b];
      q += pq->powers[e].reactive_power[b];
      ep += pq->powers[e].active_energy[b];
      eq += pq->powers[e].reactive_energy[b];
    }
    // Total apparent power comes from the summed P and Q, not from the entries' own values: P =
    // 300 and Q = 400 give 500.
    const float s = static_cast<float>(std::sqrt(static_cast<double>(p) * p + static_cast<double>(q) * q));
    pq->total_active_power[b] = p;
    pq->total_reactive_power[b] = q;
    pq->total_active_energy[b] = ep;
    pq->total_reactive_energy[b] = eq;
    pq->total_apparent_power[b] = s;
    if (s != 0.0f) pq->total_power_factor[b] = p / s;
    pq->total_apparent_energy[b] = s * kWindowHours / static_cast<float>(blocks);
  }
}

}  // extern "C"

namespace calvex {

// The harmonic analyzers must be set up first, as their counts size the arrays. A failure returns
// at once and leaves the arrays of earlier entries for pq_context_powers_release.
int pq_context_powers_init(pq_context *pq) {
  for (uint32_t e = 0; e < CALVEX_ENTRY_COUNT; ++e)
    if (phase_power_init(&pq->powers[e], pq->voltage_harmonics[e], pq->current_harmonics[e], pq->voltage_rms[e],
                         pq->current_rms[e]) != CALVEX_OK)
      return CALVEX_EINVAL;
  return CALVEX_OK;
}

// May be repeated, since each freed pointer is reset to null.
void pq_context_powers_release(pq_context *pq) {
  for (uint32_t e = 0; e < CALVEX_ENTRY_COUNT; ++e) phase_power_destroy(&pq->powers[e]);
}

}  // namespace calvex
