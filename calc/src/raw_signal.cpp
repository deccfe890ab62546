// Raw signal blocks: buffer ownership and appending copies with interpolated time stamps.
#include <cstdlib>
#include <cstring>

#include "calvex.h"

struct electric_raw_signal_private {
  uint32_t owns_buffer;
  uint32_t filled;    // points already filled
  uint32_t copies;    // copies into the block since it was last empty
  uint32_t capacity;  // bytes
  const char *name;
};

namespace {

constexpr uint32_t kPointBytes = CALVEX_RAW_CHANNELS * sizeof(int16_t);

// Time of point i (may lie outside 0 .. n-1); n >= 2 or i in {0, n-1}.
int64_t PointTime(const electric_raw_signal *s, int64_t i) {
  if (i == 0) return s->start_time;
  if (i == static_cast<int64_t>(s->point_count) - 1) return s->end_time;
  return s->start_time + (s->end_time - s->start_time) * i / (static_cast<int64_t>(s->point_count) - 1);
}

// Index of the point at time t; start <= t <= end and, with several points, end > start.
uint32_t PointIndex(const electric_raw_signal *s, int64_t t) {
  if (s->point_count < 2) return 0;
  return static_cast<uint32_t>((static_cast<int64_t>(s->point_count) - 1) * (t - s->start_time) /
                               (s->end_time - s->start_time));
}

bool Usable(const electric_raw_signal *d, const electric_raw_signal *s) {
  return d && s && d->priv && d->samples && d->point_count > 0 && (s->samples || s->point_count == 0);
}

int IsFull(const electric_raw_signal *d) { return d->priv->filled == d->point_count ? 1 : 0; }

// Appends `count` source points from `first`; first + count <= source points.
int Append(electric_raw_signal *d, const electric_raw_signal *s, uint32_t first, uint32_t count, uint32_t *rest) {
  electric_raw_signal_private *p = d->priv;
  if (rest) *rest = 0;
  if (count == 0) return IsFull(d);
  if (IsFull(d)) {
    p->filled = 0;
    p->copies = 0;
  }
  const uint32_t free_points = d->point_count - p->filled;
  const uint32_t taken = count < free_points ? count : free_points;
  ++p->copies;
  if (p->filled == 0) {
    d->start_time = PointTime(s, first);
    d->average = s->average;
    d->attribute = s->attribute;
    for (uint32_t c = 0; c < CALVEX_RAW_CHANNELS; ++c) d->position[c] = s->position[c] + first;
  } else {
    d->average += s->average;
  }
  if (rest) *rest = count - taken;
  d->end_time = PointTime(s, static_cast<int64_t>(first) + taken - 1);
  for (uint32_t c = 0; c < CALVEX_RAW_CHANNELS; ++c)
    std::memcpy(d->samples + static_cast<size_t>(c) * d->point_count + p->filled,
                s->samples + static_cast<size_t>(c) * s->point_count + first, taken * sizeof(int16_t));
  p->filled += taken;
  if (!IsFull(d)) return 0;
  d->average /= static_cast<float>(p->copies);
  return 1;
}

// Equal start and end times of several points leave no time axis to index.
bool HasTimeAxis(const electric_raw_signal *s) { return s->point_count < 2 || s->end_time != s->start_time; }

void FreeOwnedBuffer(electric_raw_signal *signal) {
  if (signal->priv->owns_buffer) std::free(signal->samples);
  signal->priv->owns_buffer = 0;
  signal->samples = nullptr;
}

}  // namespace

extern "C" {

int electric_raw_signal_init(electric_raw_signal *signal) {
  std::memset(signal, 0, sizeof *signal);
  signal->priv = static_cast<electric_raw_signal_private *>(std::calloc(1, sizeof(electric_raw_signal_private)));
  return signal->priv ? CALVEX_OK : CALVEX_EINVAL;
}

void electric_raw_signal_set_name(electric_raw_signal *signal, const char *name) {
  if (signal->priv) signal->priv->name = name;
}

int electric_raw_signal_dynamic_allocate_buffer(electric_raw_signal *signal, uint32_t n) {
  electric_raw_signal_private *p = signal->priv;
  if (!p || n > UINT32_MAX / kPointBytes) return CALVEX_EINVAL;
  if (p->owns_buffer) {
    if (n * kPointBytes > p->capacity) return CALVEX_EINVAL;
  } else {
    auto *buffer = static_cast<int16_t *>(std::calloc(n ? n : 1, kPointBytes));
    if (!buffer) return CALVEX_EINVAL;
    signal->samples = buffer;
    p->owns_buffer = 1;
    p->capacity = n * kPointBytes;
  }
  signal->point_count = n;
  electric_raw_signal_make_empty(signal);
  return CALVEX_OK;
}

int electric_raw_signal_resize_buffer(electric_raw_signal *signal, uint32_t n) {
  electric_raw_signal_private *p = signal->priv;
  if (!p) return CALVEX_EINVAL;
  electric_raw_signal_make_empty(signal);
  if (n > p->capacity / kPointBytes) return CALVEX_EINVAL;
  signal->point_count = n;
  return CALVEX_OK;
}

int electric_raw_signal_static_set_buffer(electric_raw_signal *signal, uint32_t n, int16_t *buffer) {
  if (!signal->priv || n > UINT32_MAX / kPointBytes) return CALVEX_EINVAL;
  FreeOwnedBuffer(signal);
  signal->samples = buffer;
  signal->point_count = n;
  signal->priv->capacity = n * kPointBytes;
  electric_raw_signal_make_empty(signal);
  return CALVEX_OK;
}

void electric_raw_signal_get_channel_buffer(electric_raw_signal *signal, uint32_t i, int16_t **voltage,
                                            int16_t **current) {
  const size_t n = signal->point_count;
  const bool valid = signal->samples != nullptr && i < CALVEX_RAW_CHANNELS / 2;
  if (voltage) *voltage = valid ? signal->samples + i * n : nullptr;
  if (current) *current = valid ? signal->samples + (i + CALVEX_RAW_CHANNELS / 2) * n : nullptr;
}

void electric_raw_signal_make_empty(electric_raw_signal *signal) {
  if (!signal->priv) return;
  signal->priv->filled = 0;
  signal->priv->copies = 0;
}

int electric_raw_signal_is_empty(const electric_raw_signal *signal) {
  return !signal->priv || signal->priv->filled == 0 ? 1 : 0;
}

void electric_raw_signal_destroy(electric_raw_signal *signal) {
  if (!signal->priv) return;
  FreeOwnedBuffer(signal);
  std::free(signal->priv);
  signal->priv = nullptr;
}

int electric_raw_signal_copy(electric_raw_signal *destination, const electric_raw_signal *source, uint32_t *rest) {
  if (!Usable(destination, source)) return CALVEX_EINVAL;
  return Append(destination, source, 0, source->point_count, rest);
}

int electric_raw_signal_copy_with_offset(electric_raw_signal *destination, const electric_raw_signal *source,
                                         uint32_t k, uint32_t *rest) {
  if (!Usable(destination, source) || k > source->point_count) return CALVEX_EINVAL;
  return Append(destination, source, k, source->point_count - k, rest);
}

int electric_raw_signal_copy_rest(electric_raw_signal *destination, const electric_raw_signal *source, uint32_t r,
                                  uint32_t *rest) {
  if (!Usable(destination, source) || r > source->point_count) return CALVEX_EINVAL;
  return Append(destination, source, source->point_count - r, r, rest);
}

int electric_raw_signal_copy_le_time(electric_raw_signal *destination, const electric_raw_signal *source, int64_t time,
                                     uint32_t *rest) {
  if (!Usable(destination, source) || !HasTimeAxis(source)) return CALVEX_EINVAL;
  if (source->point_count == 0 || time < source->start_time || time > source->end_time)
    return Append(destination, source, 0, 0, rest);
  return Append(destination, source, 0, PointIndex(source, time) + 1, rest);
}

int electric_raw_signal_copy_eg_time(electric_raw_signal *destination, const electric_raw_signal *source, int64_t time,
                                     uint32_t *rest) {
  if (!Usable(destination, source) || !HasTimeAxis(source)) return CALVEX_EINVAL;
  if (source->point_count == 0 || time > source->end_time) return Append(destination, source, 0, 0, rest);
  const uint32_t first = time < source->start_time ? 0 : PointIndex(source, time);
  return Append(destination, source, first, source->point_count - first, rest);
}

}  // extern "C"
