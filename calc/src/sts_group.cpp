// Statistics groups: per-item aggregation methods and the level cascade.
#include <cmath>
#include <cstring>

#include "calvex.h"

namespace {

// The arrays of one item on one level.
struct Arrays {
  float *max;
  float *min;
  float *avg;
};

float *At(float *buffer, uint32_t offset) {
  return reinterpret_cast<float *>(reinterpret_cast<char *>(buffer) + offset);
}

Arrays LevelArrays(const struct sts_group *g, uint32_t level, const sts_item &item) {
  return {At(g->max_buffer[level], item.offset), At(g->min_buffer[level], item.offset),
          At(g->avg_buffer[level], item.offset)};
}

void Restart(uint32_t method, float *avg, uint32_t n) {
  if (method != STS_METHOD_RUNNING_TOTAL) return;
  for (uint32_t i = 0; i < n; ++i) avg[i] = 0.0f;
}

void Input(uint32_t method, const Arrays &a, const float *x, uint32_t n, uint32_t count) {
  for (uint32_t i = 0; i < n; ++i) {
    switch (method) {
      case STS_METHOD_RMS:
      case STS_METHOD_MEAN: {
        const float v = method == STS_METHOD_RMS ? x[i] * x[i] : x[i];
        if (count == 0) {
          a.max[i] = a.min[i] = x[i];
          a.avg[i] = v;
          break;
        }
        if (x[i] > a.max[i]) a.max[i] = x[i];
        else if (x[i] < a.min[i]) a.min[i] = x[i];
        a.avg[i] += v;
        break;
      }
      case STS_METHOD_SUM: a.avg[i] = count == 0 ? x[i] : a.avg[i] + x[i]; break;
      default: a.avg[i] += x[i]; break;
    }
  }
}

void Merge(uint32_t method, const Arrays &a, const Arrays &lower, uint32_t n, uint32_t count) {
  for (uint32_t i = 0; i < n; ++i) {
    switch (method) {
      case STS_METHOD_RMS:
      case STS_METHOD_MEAN: {
        const float v = method == STS_METHOD_RMS ? lower.avg[i] * lower.avg[i] : lower.avg[i];
        if (count == 0) {
          a.max[i] = lower.max[i];
          a.min[i] = lower.min[i];
          a.avg[i] = v;
          break;
        }
        a.max[i] = lower.max[i] > a.max[i] ? lower.max[i] : a.max[i];
        a.min[i] = lower.min[i] < a.min[i] ? lower.min[i] : a.min[i];
        a.avg[i] += v;
        break;
      }
      case STS_METHOD_SUM: a.avg[i] = count == 0 ? lower.avg[i] : a.avg[i] + lower.avg[i]; break;
      default: a.avg[i] = lower.avg[i]; break;
    }
  }
}

void Finish(uint32_t method, const Arrays &a, uint32_t n, uint32_t count) {
  const float inverse = 1.0f / static_cast<float>(count);
  for (uint32_t i = 0; i < n; ++i) {
    switch (method) {
      case STS_METHOD_RMS: a.avg[i] = static_cast<float>(std::sqrt(static_cast<double>(a.avg[i] * inverse))); break;
      case STS_METHOD_MEAN: a.avg[i] = a.avg[i] * inverse; break;
      default: a.max[i] = a.min[i] = a.avg[i]; break;
    }
  }
}

bool ItemsValid(const sts_item *items, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i)
    if (items[i].method > STS_METHOD_RUNNING_TOTAL || items[i].offset % sizeof(float) != 0) return false;
  return true;
}

bool Valid(const struct sts_group *g, const int64_t *time, const int64_t *boundary) {
  if (!time || !boundary || g->level_count == 0 || g->level_count > CALVEX_STS_MAX_LEVELS ||
      g->input_item_count > g->level_item_count)
    return false;
  if ((g->level_item_count && !g->level_items) || (g->input_item_count && !g->input_items)) return false;
  for (uint32_t l = 0; l < g->level_count; ++l)
    if (!g->max_buffer[l] || !g->min_buffer[l] || !g->avg_buffer[l]) return false;
  for (uint32_t i = 0; i < g->input_item_count; ++i)
    if (g->input_items[i].size > g->level_items[i].size) return false;
  return ItemsValid(g->level_items, g->level_item_count) && ItemsValid(g->input_items, g->input_item_count);
}

// Counts the input that was just fed to the level; true when its interval ended (items finished).
bool EndTest(struct sts_group *g, uint32_t level, int64_t time, int64_t boundary) {
  const uint32_t count = ++g->counter[level];
  if (count == 1) {
    const int64_t period = g->time_period[level] ? g->time_period[level] : 1;
    g->start_time[level] = time;
    g->end_time[level] = (time + period) / period * period;
  }
  bool ended;
  switch (g->terminate_method) {
    case STS_TERMINATE_BY_TIME: ended = boundary < g->start_time[level] || boundary >= g->end_time[level]; break;
    case STS_TERMINATE_BY_COUNT:
      ended = count >= g->counter_period[level];
      if (ended) g->end_time[level] = boundary;
      break;
    default: ended = false; break;
  }
  if (!ended) return false;
  for (uint32_t i = 0; i < g->level_item_count; ++i) {
    const sts_item &item = g->level_items[i];
    Finish(item.method, LevelArrays(g, level, item), item.size / sizeof(float), count);
  }
  g->counter[level] = 0;
  return true;
}

void FeedFromLower(struct sts_group *g, uint32_t level) {
  const uint32_t count = g->counter[level];
  for (uint32_t i = 0; i < g->level_item_count; ++i) {
    const sts_item &item = g->level_items[i];
    const Arrays a = LevelArrays(g, level, item);
    const Arrays lower = LevelArrays(g, level - 1, item);
    if (g->group_method == STS_GROUP_MERGE) Merge(item.method, a, lower, item.size / sizeof(float), count);
    else Input(item.method, a, lower.avg, item.size / sizeof(float), count);
  }
}

// One slot of a per-level array; levels of 8 or more are refused.
template <typename T>
int SetLevel(T *slots, uint32_t level, T value) {
  if (level >= CALVEX_STS_MAX_LEVELS) return CALVEX_EINVAL;
  slots[level] = value;
  return CALVEX_OK;
}

}  // namespace

extern "C" {

int sts_group_init(struct sts_group *group, const sts_item *level_items, uint32_t level_item_count,
                   const sts_item *input_items, uint32_t input_item_count, uint32_t levels) {
  std::memset(group, 0, sizeof *group);
  if (levels == 0 || levels > CALVEX_STS_MAX_LEVELS || input_item_count > level_item_count) return CALVEX_EINVAL;
  group->level_items = level_items;
  group->level_item_count = level_item_count;
  group->input_items = input_items;
  group->input_item_count = input_item_count;
  group->level_count = levels;
  return CALVEX_OK;
}

int sts_group_set_item_buffer(struct sts_group *group, uint32_t level, void *buffer) {
  return SetLevel(group->item_buffer, level, buffer);
}

int sts_group_set_max_buffer(struct sts_group *group, uint32_t level, float *buffer) {
  return SetLevel(group->max_buffer, level, buffer);
}

int sts_group_set_min_buffer(struct sts_group *group, uint32_t level, float *buffer) {
  return SetLevel(group->min_buffer, level, buffer);
}

int sts_group_set_avg_buffer(struct sts_group *group, uint32_t level, float *buffer) {
  return SetLevel(group->avg_buffer, level, buffer);
}

int sts_group_set_counter_period(struct sts_group *group, uint32_t level, uint32_t n) {
  if (SetLevel(group->counter_period, level, n) != CALVEX_OK) return CALVEX_EINVAL;
  group->terminate_method = STS_TERMINATE_BY_COUNT;
  return CALVEX_OK;
}

int sts_group_set_time_period(struct sts_group *group, uint32_t level, const int64_t *period) {
  if (!period || SetLevel(group->time_period, level, *period) != CALVEX_OK) return CALVEX_EINVAL;
  group->terminate_method = STS_TERMINATE_BY_TIME;
  return CALVEX_OK;
}

void sts_group_set_terminate_method(struct sts_group *group, uint32_t method) { group->terminate_method = method; }

void sts_group_set_group_method(struct sts_group *group, uint32_t method) { group->group_method = method; }

int sts_group_input(struct sts_group *group, const void *input, const int64_t *time, const int64_t *boundary) {
  if (!Valid(group, time, boundary) || (group->input_item_count && !input)) return CALVEX_EINVAL;
  const auto *record = static_cast<const char *>(input);
  for (uint32_t i = 0; i < group->input_item_count; ++i) {
    const sts_item &in = group->input_items[i];
    const auto *x = reinterpret_cast<const float *>(record + in.offset);
    Input(in.method, LevelArrays(group, 0, group->level_items[i]), x, in.size / sizeof(float), group->counter[0]);
  }
  if (!EndTest(group, 0, *time, *boundary)) return 0;
  int ended = 1;
  for (uint32_t l = 1; l < group->level_count; ++l) {
    FeedFromLower(group, l);
    if (!EndTest(group, l, *time, *boundary)) break;
    ended |= 1 << l;
  }
  return ended;
}

int sts_group(struct sts_group *group, const void *input, const int64_t *time) {
  if (!time) return CALVEX_EINVAL;
  const int64_t boundary = *time + group->time_period[0];
  return sts_group_input(group, input, time, &boundary);
}

int sts_group_restart(struct sts_group *group, uint32_t level) {
  if (level >= CALVEX_STS_MAX_LEVELS) return CALVEX_EINVAL;
  for (uint32_t i = 0; i < group->level_item_count; ++i) {
    const sts_item &item = group->level_items[i];
    if (group->avg_buffer[level])
      Restart(item.method, At(group->avg_buffer[level], item.offset), item.size / sizeof(float));
  }
  group->counter[level] = 0;
  return CALVEX_OK;
}

void sts_group_destroy(struct sts_group *group) {}

}  // extern "C"
