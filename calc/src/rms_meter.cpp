// Block r.m.s. meter: r.m.s., peaks, crest factor, rectified mean and form factor over fixed blocks.
#include <cmath>
#include <cstring>

#include "calvex.h"

namespace {

// Sums and peaks of a run of samples; the loops are free of branches so that they vectorise.
struct Scan {
  uint64_t sum_squares = 0;
  uint64_t rectified = 0;
  int32_t hi = 0;
  int32_t lo = 0;
};

uint64_t SumSquares(const int16_t *x, uint32_t n) {
  uint64_t s = 0;
  for (uint32_t i = 0; i < n; ++i) s += static_cast<uint32_t>(static_cast<int32_t>(x[i]) * x[i]);
  return s;
}

// n >= 1. The largest and the smallest sample are the peaks of the block.
Scan ScanBlock(const int16_t *x, uint32_t n) {
  Scan r;
  r.sum_squares = SumSquares(x, n);
  int16_t hi = x[0];
  int16_t lo = x[0];
  for (uint32_t i = 0; i < n; ++i) {
    const int32_t v = x[i];
    r.rectified += static_cast<uint32_t>(v < 0 ? -v : v);
    hi = x[i] > hi ? x[i] : hi;
    lo = x[i] < lo ? x[i] : lo;
  }
  r.hi = hi;
  r.lo = lo;
  return r;
}

// Block j completed with `count` new samples of this call.
void CompleteBlock(rms_meter *m, uint32_t j, const Scan &b, uint32_t count) {
  const double raw = std::sqrt(static_cast<double>(b.sum_squares + m->carry_sum_squares) / m->points);
  m->rms[j] = m->scale * static_cast<float>(raw) + m->offset;
  m->maximum[j] = static_cast<float>(b.hi) * m->scale;
  m->minimum[j] = static_cast<float>(b.lo) * m->scale;
  const int32_t peak = b.hi > -b.lo ? b.hi : -b.lo;
  m->crest_factor[j] = m->rms[j] == 0.0f ? 0.0f : (static_cast<float>(peak) * m->scale + m->offset) / m->rms[j];
  const float mean = (static_cast<float>(b.rectified) * m->scale + m->offset) / static_cast<float>(count);
  m->rectified_mean[j] = mean;
  if (mean != 0.0f) m->form_factor[j] = m->rms[j] / mean;
}

}  // namespace

extern "C" {

int rms_meter_init(rms_meter *meter) {
  std::memset(meter, 0, sizeof *meter);
  return CALVEX_OK;
}

void rms_meter_set_points(rms_meter *meter, uint32_t points) { meter->points = points; }

void rms_meter_reset(rms_meter *meter) {
  meter->carry_count = 0;
  meter->carry_sum_squares = 0;
}

void rms_meter_set_scale(rms_meter *meter, float scale) { meter->scale = scale; }

int rms_meter_input(rms_meter *meter, const int16_t *samples, uint32_t n) {
  const uint32_t p = meter->points;
  // A carry longer than the block (points shortened without a reset) cannot start a block.
  if (p == 0 || meter->carry_count >= p) return CALVEX_EINVAL;
  const uint64_t total = static_cast<uint64_t>(meter->carry_count) + n;
  const uint64_t blocks = total / p;
  if (blocks > CALVEX_RMS_MAX_VALUES) return CALVEX_EINVAL;

  meter->total_sum_squares = 0;
  uint32_t used = 0;
  for (uint32_t j = 0; j < blocks; ++j) {
    const uint32_t fresh = j == 0 ? p - meter->carry_count : p;
    const Scan block = ScanBlock(samples + used, fresh);
    CompleteBlock(meter, j, block, fresh);
    meter->total_sum_squares += block.sum_squares;
    meter->carry_sum_squares = 0;
    used += fresh;
  }
  meter->value_count = static_cast<uint32_t>(blocks);
  const uint64_t rest = SumSquares(samples + used, n - used);
  if (blocks == 0) {
    meter->carry_sum_squares += rest;
    meter->carry_count += n;
  } else {
    meter->carry_sum_squares = rest;
    meter->carry_count = n - used;
  }
  meter->total_sum_squares += rest;
  return CALVEX_OK;
}

int rms_meter_input_half(rms_meter *meter, const int16_t *samples, uint32_t n) {
  return rms_meter_input(meter, samples, n);
}

int rms_meter_destroy(rms_meter *) { return CALVEX_OK; }

}  // extern "C"
