// Gain and offset correction of int16 samples, computed directly or through a 65536-entry table.
#include <cstdlib>
#include <cstring>

#include "calvex.h"

namespace {

constexpr uint32_t kTableSize = 65536;
constexpr int32_t kTableCentre = 32768;

// x x gain - offset, rounded half away from zero and limited to the int16 range.
int16_t Correct(int32_t x, float gain, float offset) {
  const float y = static_cast<float>(x) * gain - offset;
  const double rounded = y >= 0.0f ? static_cast<double>(y) + 0.5 : static_cast<double>(y) - 0.5;
  if (!(rounded > -32768.0)) return -32768;
  if (!(rounded < 32767.0)) return 32767;
  return static_cast<int16_t>(rounded);
}

}  // namespace

extern "C" {

int sample_fixing_init(sample_fixing *f) {
  std::memset(f, 0, sizeof *f);
  f->mode = SAMPLE_FIXING_TABLE;
  f->gain = 1.0f;
  f->table = static_cast<int16_t *>(std::malloc(kTableSize * sizeof(int16_t)));
  if (f->table == nullptr) return CALVEX_EINVAL;
  f->table_centre = f->table + kTableCentre;
  return CALVEX_OK;
}

int sample_fixing_set(sample_fixing *f, float gain, float offset) {
  f->gain = gain;
  f->offset = offset;
  if (f->table == nullptr) return f->mode == SAMPLE_FIXING_DIRECT ? 1 : 0;
  for (int32_t x = -kTableCentre; x < kTableCentre; ++x) f->table_centre[x] = Correct(x, gain, offset);
  return 1;
}

void sample_fixing_fix(const sample_fixing *f, int16_t *samples, uint32_t n) {
  if (f->mode == SAMPLE_FIXING_DIRECT) {
    const float offset = static_cast<float>(static_cast<int32_t>(f->offset));
    for (uint32_t k = 0; k < n; ++k) samples[k] = Correct(samples[k], f->gain, offset);
  } else if (f->mode == SAMPLE_FIXING_TABLE && f->table_centre != nullptr) {
    for (uint32_t k = 0; k < n; ++k) samples[k] = f->table_centre[samples[k]];
  }
}

void sample_fixing_destroy(sample_fixing *f) {
  std::free(f->table);
  f->table = nullptr;
  f->table_centre = nullptr;
}

int system_sample_fixing_init(system_sample_fixing *set) {
  int result = CALVEX_OK;
  for (sample_fixing &f : set->channel)
    if (sample_fixing_init(&f) != CALVEX_OK) result = CALVEX_EINVAL;
  set->enabled = 1;
  return result;
}

void system_sample_fixing_enable(system_sample_fixing *set) { set->enabled = 1; }

void system_sample_fixing_disable(system_sample_fixing *set) { set->enabled = 0; }

void system_sample_fixing_fix(const system_sample_fixing *set, int16_t *samples, uint32_t n) {
  if (set->enabled == 0) return;
  for (uint32_t c = 0; c < 8; ++c) sample_fixing_fix(&set->channel[c], samples + c * n, n);
}

void system_sample_fixing_destroy(system_sample_fixing *set) {
  for (sample_fixing &f : set->channel) sample_fixing_destroy(&f);
}

}  // extern "C"
