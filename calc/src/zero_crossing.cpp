// Zero-crossing calculator (fundamental zero crossing of every entry's voltage and current) and
// half-cycle r.m.s. calculator (half-cycle and sliding one-cycle r.m.s. from those crossings).
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "calvex.h"
#include "channel_fft.h"

namespace {

constexpr int32_t kZeroCrossingOrder = 9;
constexpr int32_t kHalfRmsOrder = 10;

void InitHead(calculator *calc, int32_t order, const char *name) {
  calculator_init(calc);
  calc->order = order;
  calc->enabled = 1;
  calc->name = name;
}

zero_crossing_calculator *AsZeroCrossing(calculator *calc) {
  return reinterpret_cast<zero_crossing_calculator *>(calc);
}

zero_crossing_halfrms_calculator *AsHalfRms(calculator *calc) {
  return reinterpret_cast<zero_crossing_halfrms_calculator *>(calc);
}

// Transform of the device channel behind an entry; null without a device context.
channel_fft *EntryTransform(calculator *calc, uint32_t entry, bool voltage) {
  pq_context *pq = calc->owner;
  if (pq == nullptr || pq->owner == nullptr) return nullptr;
  const int channel = voltage ? pq_context_map_voltage_entry(pq, entry) : pq_context_map_current_entry(pq, entry);
  if (channel < 0) return nullptr;
  return voltage ? &pq->owner->voltage_fft[channel] : &pq->owner->current_fft[channel];
}

int KeepTransform(calculator *calc, uint32_t entry, bool voltage) {
  channel_fft *fft = EntryTransform(calc, entry, voltage);
  if (fft == nullptr) return CALVEX_EINVAL;
  zero_crossing_calculator *zc = AsZeroCrossing(calc);
  (voltage ? zc->voltage_fft : zc->current_fft)[entry] = fft;
  return CALVEX_OK;
}

int ZeroCrossingMapVoltage(calculator *calc, uint32_t entry, float) { return KeepTransform(calc, entry, true); }

int ZeroCrossingMapCurrent(calculator *calc, uint32_t entry, float) { return KeepTransform(calc, entry, false); }

// First sample in 0 .. H-1 at which the fundamental of phase phi (radians from the sine's zero
// crossing) crosses zero, H being the samples of a half cycle.
uint32_t CrossingIndex(const channel_fft *fft, const harmonic_analyzer *analyzer) {
  if (fft == nullptr || analyzer == nullptr || analyzer->phase == nullptr || fft->fundamental_bin == 0) return 0;
  const int64_t half = (fft->length / fft->fundamental_bin) / 2;
  const float phi = analyzer->phase[0];
  if (half == 0 || !std::isfinite(phi)) return 0;
  const double shift = static_cast<double>(half) * phi * (1.0 / M_PI);
  int64_t s = static_cast<int64_t>(phi > 0.0f ? shift + 0.5 : shift - 0.5) % half;
  if (s < 0) s += half;
  return static_cast<uint32_t>((half - s) % half);
}

int ZeroCrossingCompute(calculator *calc, const int16_t *, const int16_t *, const int16_t *, const int16_t *,
                        const int16_t *, const int16_t *, const int16_t *, const int16_t *, uint32_t) {
  zero_crossing_calculator *zc = AsZeroCrossing(calc);
  const pq_context *pq = calc->owner;
  if (pq == nullptr) return CALVEX_EINVAL;
  for (uint32_t e = 0; e < CALVEX_ENTRY_COUNT; ++e) {
    zc->voltage_index[e] = CrossingIndex(zc->voltage_fft[e], pq->voltage_harmonics[e]);
    zc->current_index[e] = CrossingIndex(zc->current_fft[e], pq->current_harmonics[e]);
  }
  return CALVEX_OK;
}

// ---- Half-cycle r.m.s. ----------------------------------------------------------------------

uint64_t Sum(const uint32_t *squares, uint32_t first, uint32_t count) {
  uint64_t s = 0;
  for (uint32_t k = 0; k < count; ++k) s += squares[first + k];
  return s;
}

float Rms(uint64_t sum, uint32_t count, float scale) {
  return static_cast<float>(std::sqrt(static_cast<double>(sum) / count) * scale);
}

// No half cycle is joined across the next window boundary.
void ForgetRemainders(zero_crossing_halfrms_calculator *hc) {
  for (uint32_t r = 0; r < CALVEX_HALF_CYCLE_ROWS; ++r) {
    hc->remainder_sum[r] = 0;
    hc->last_half_sum[r] = 0;
    hc->last_sample[r] = static_cast<int32_t>(hc->window_size) - 1;
  }
}

// Squares buffer of the owner's window; the linked zero-crossing calculator joins the same point.
int AllocateSquares(zero_crossing_halfrms_calculator *hc) {
  pq_context *pq = hc->base.owner;
  if (pq == nullptr || pq->owner == nullptr) return CALVEX_EINVAL;
  const device_context *d = pq->owner;
  const uint32_t n = calvex::window_length(d);
  if (n == 0 || d->samples_per_cycle < 2) return CALVEX_EINVAL;
  hc->squares = static_cast<uint32_t *>(std::calloc(static_cast<size_t>(n) * CALVEX_HALF_CYCLE_ROWS, sizeof(uint32_t)));
  if (hc->squares == nullptr) return CALVEX_EINVAL;
  hc->window_size = n;
  hc->samples_per_cycle = d->samples_per_cycle;
  ForgetRemainders(hc);
  if (hc->zero_crossing != nullptr) pq_context_insert_calculator(pq, &hc->zero_crossing->base);
  return CALVEX_OK;
}

int HalfRmsReset(calculator *calc) {
  zero_crossing_halfrms_calculator *hc = AsHalfRms(calc);
  if (hc->squares == nullptr) return AllocateSquares(hc);
  ForgetRemainders(hc);
  return CALVEX_OK;
}

int KeepScale(calculator *calc, uint32_t entry, float scale, bool voltage) {
  zero_crossing_halfrms_calculator *hc = AsHalfRms(calc);
  if (entry >= CALVEX_ENTRY_COUNT) return CALVEX_EINVAL;
  (voltage ? hc->voltage_scale : hc->current_scale)[entry] = scale;
  return hc->squares == nullptr ? AllocateSquares(hc) : CALVEX_OK;
}

int HalfRmsMapVoltage(calculator *calc, uint32_t entry, float scale) { return KeepScale(calc, entry, scale, true); }

int HalfRmsMapCurrent(calculator *calc, uint32_t entry, float scale) { return KeepScale(calc, entry, scale, false); }

// Half cycles of row r from its zero crossing, with the one joined across the window boundary first
// when the previous window's remainder and this window's lead-in form exactly one half cycle.
uint32_t HalfCycles(zero_crossing_halfrms_calculator *hc, uint32_t r, uint32_t offset, float scale) {
  const uint32_t n = hc->window_size;
  const uint32_t half = hc->samples_per_cycle / 2;
  const uint32_t *sq = hc->squares + static_cast<size_t>(r) * n;
  if (offset > n) offset = 0;
  const int64_t previous_rest = static_cast<int64_t>(n) - 1 - hc->last_sample[r];
  const bool joined = previous_rest > 0 && previous_rest + offset == half;
  const uint32_t count = (n - offset) / half;
  const uint32_t rest = n - offset - count * half;
  uint32_t v = 0;
  if (joined) hc->half_cycle[r][v++] = Rms(hc->remainder_sum[r] + Sum(sq, 0, offset), half, scale);
  for (uint32_t j = 0; j < count && v < CALVEX_HALF_CYCLE_MAX_VALUES; ++j)
    hc->half_cycle[r][v++] = Rms(Sum(sq, offset + j * half, half), half, scale);
  hc->remainder_sum[r] = Sum(sq, n - rest, rest);
  hc->last_sample[r] = static_cast<int32_t>(count * half + offset) - 1;
  hc->offset[r] = offset;
  hc->value_count[r] = v;
  return count;
}

// One-cycle values refreshed every half cycle from sample 0, the first joined to the previous window.
void OneCycles(zero_crossing_halfrms_calculator *hc, uint32_t r, float scale) {
  const uint32_t n = hc->window_size;
  const uint32_t half = hc->samples_per_cycle / 2;
  const uint32_t *sq = hc->squares + static_cast<size_t>(r) * n;
  uint32_t cycles = (n / half) / 2;
  if (cycles > CALVEX_HALF_CYCLE_MAX_VALUES / 2) cycles = CALVEX_HALF_CYCLE_MAX_VALUES / 2;
  uint64_t c = hc->last_half_sum[r] != 0 ? hc->last_half_sum[r] : Sum(sq, half, half);
  for (uint32_t j = 0; j < cycles; ++j) {
    const uint64_t s1 = Sum(sq, 2 * j * half, half);
    const uint64_t s2 = Sum(sq, 2 * j * half + half, half);
    hc->one_cycle[r][2 * j] = Rms(s1 + c, hc->samples_per_cycle, scale);
    hc->one_cycle[r][2 * j + 1] = Rms(s2 + s1, hc->samples_per_cycle, scale);
    c = s2;
  }
  // The next window's first cycle starts with this window's last half cycle of samples, also when
  // the window does not end on a whole half cycle.
  hc->last_half_sum[r] = Sum(sq, n - half, half);
  hc->one_cycle_count = 2 * cycles;
}

int HalfRmsCompute(calculator *calc, const int16_t *v0, const int16_t *i0, const int16_t *v1, const int16_t *i1,
                   const int16_t *v2, const int16_t *i2, const int16_t *v3, const int16_t *i3, uint32_t n) {
  zero_crossing_halfrms_calculator *hc = AsHalfRms(calc);
  const int16_t *rows[CALVEX_HALF_CYCLE_ROWS] = {v0, v1, v2, v3, i0, i1, i2, i3};
  if (hc->squares == nullptr || n != hc->window_size) return CALVEX_EINVAL;
  for (const int16_t *row : rows)
    if (row == nullptr) return CALVEX_EINVAL;
  for (uint32_t r = 0; r < CALVEX_HALF_CYCLE_ROWS; ++r) {
    uint32_t *sq = hc->squares + static_cast<size_t>(r) * n;
    for (uint32_t k = 0; k < n; ++k) sq[k] = static_cast<uint32_t>(static_cast<int32_t>(rows[r][k]) * rows[r][k]);
  }
  const zero_crossing_calculator *zc = hc->zero_crossing;
  for (uint32_t e = 0; e < CALVEX_ENTRY_COUNT; ++e) {
    const uint32_t count = HalfCycles(hc, e, zc ? zc->voltage_index[e] : 0, hc->voltage_scale[e]);
    if (e == CALVEX_ENTRY_COUNT - 1) hc->half_cycle_count = count;
    HalfCycles(hc, CALVEX_ENTRY_COUNT + e, zc ? zc->current_index[e] : 0, hc->current_scale[e]);
  }
  if (hc->one_cycle_enabled != 0) {
    for (uint32_t e = 0; e < CALVEX_ENTRY_COUNT; ++e) {
      OneCycles(hc, e, hc->voltage_scale[e]);
      OneCycles(hc, CALVEX_ENTRY_COUNT + e, hc->current_scale[e]);
    }
  }
  return CALVEX_OK;
}

}  // namespace

extern "C" {

void zero_crossing_calculator_init(zero_crossing_calculator *calc) {
  std::memset(calc, 0, sizeof *calc);
  InitHead(&calc->base, kZeroCrossingOrder, "zero crossing");
  calc->base.map_voltage = ZeroCrossingMapVoltage;
  calc->base.map_current = ZeroCrossingMapCurrent;
  calc->base.compute = ZeroCrossingCompute;
}

void zero_crossing_calculator_destroy(zero_crossing_calculator *calc) { calculator_destroy(&calc->base); }

void zero_crossing_halfrms_calculator_init(zero_crossing_halfrms_calculator *calc) {
  std::memset(calc, 0, sizeof *calc);
  InitHead(&calc->base, kHalfRmsOrder, "zero crossing rms");
  calc->base.reset = HalfRmsReset;
  calc->base.map_voltage = HalfRmsMapVoltage;
  calc->base.map_current = HalfRmsMapCurrent;
  calc->base.compute = HalfRmsCompute;
  calc->one_cycle_enabled = 1;
}

int zero_crossing_halfrms_calculator_register_zcc(zero_crossing_halfrms_calculator *calc,
                                                  zero_crossing_calculator *zero_crossing) {
  // A refused link is not kept: it would run after this calculator and hand it stale crossings.
  if (zero_crossing == nullptr || zero_crossing->base.order >= calc->base.order) {
    calc->zero_crossing = nullptr;
    return CALVEX_EINVAL;
  }
  calc->zero_crossing = zero_crossing;
  return CALVEX_OK;
}

void zero_crossing_halfrms_calculator_destroy(zero_crossing_halfrms_calculator *calc) {
  calculator_destroy(&calc->base);
  std::free(calc->squares);
  calc->squares = nullptr;
}

}  // extern "C"
