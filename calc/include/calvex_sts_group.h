/*
 * Calvex statistics groups: a record of float arrays aggregated over intervals on up to eight
 * cascaded levels. Level 0 takes every input record; when a level's interval ends (after a number of
 * inputs, or at aligned time boundaries) its maximum, minimum and average arrays become one input of
 * the next level. The caller supplies every buffer.
 */
#include "calvex.h" /* before the guard: calvex.h includes this header at its end */

#ifndef CALVEX_STS_GROUP_H
#define CALVEX_STS_GROUP_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define CALVEX_STS_MAX_LEVELS 8

/* Item methods. */
enum {
  STS_METHOD_RMS = 0, /* average is the r.m.s. of the inputs */
  STS_METHOD_MEAN = 1,
  STS_METHOD_SUM = 2,
  STS_METHOD_RUNNING_TOTAL = 3 /* keeps adding across intervals until sts_group_restart */
};

enum { STS_TERMINATE_BY_COUNT = 0, STS_TERMINATE_BY_TIME = 1 };
enum { STS_GROUP_MERGE = 2 }; /* any other group method feeds the lower level's averages as samples */

typedef struct sts_item {
  uint32_t reserved; /* not read */
  uint32_t offset;   /* bytes, inside the input record or inside each level buffer */
  uint32_t size;     /* bytes: size / 4 floats */
  uint32_t method;   /* STS_METHOD_* */
} sts_item;

/* Caller-allocated. Named by its tag only: the function sts_group shares the name. */
struct sts_group {
  const sts_item *level_items; /* offsets in the level buffers, sizes and methods of every level */
  uint32_t level_item_count;
  const sts_item *input_items; /* offsets in the input record; item i feeds level item i */
  uint32_t input_item_count;   /* <= level_item_count */
  uint32_t level_count;        /* 1 .. 8 */
  uint32_t reserved;
  int64_t start_time[CALVEX_STS_MAX_LEVELS]; /* of each level's current interval */
  int64_t time_period[CALVEX_STS_MAX_LEVELS];
  int64_t end_time[CALVEX_STS_MAX_LEVELS];
  uint32_t counter[CALVEX_STS_MAX_LEVELS]; /* inputs of the current interval */
  uint32_t counter_period[CALVEX_STS_MAX_LEVELS];
  void *item_buffer[CALVEX_STS_MAX_LEVELS]; /* stored, not read */
  float *max_buffer[CALVEX_STS_MAX_LEVELS];
  float *min_buffer[CALVEX_STS_MAX_LEVELS];
  float *avg_buffer[CALVEX_STS_MAX_LEVELS];
  uint32_t terminate_method; /* STS_TERMINATE_*, one for all levels */
  uint32_t group_method;
};

/* Zeroes the group and stores the tables; CALVEX_EINVAL (group zeroed) for levels outside 1 .. 8 or
 * more input items than level items. */
CALVEX_API int sts_group_init(struct sts_group *group, const sts_item *level_items, uint32_t level_item_count,
                              const sts_item *input_items, uint32_t input_item_count, uint32_t levels);
/* Each: CALVEX_EINVAL for a level of 8 or more. */
CALVEX_API int sts_group_set_item_buffer(struct sts_group *group, uint32_t level, void *buffer);
CALVEX_API int sts_group_set_max_buffer(struct sts_group *group, uint32_t level, float *buffer);
CALVEX_API int sts_group_set_min_buffer(struct sts_group *group, uint32_t level, float *buffer);
CALVEX_API int sts_group_set_avg_buffer(struct sts_group *group, uint32_t level, float *buffer);
/* Terminate by count, n inputs per interval on the level. */
CALVEX_API int sts_group_set_counter_period(struct sts_group *group, uint32_t level, uint32_t n);
/* Terminate by time, intervals ending at multiples of *period. */
CALVEX_API int sts_group_set_time_period(struct sts_group *group, uint32_t level, const int64_t *period);
CALVEX_API void sts_group_set_terminate_method(struct sts_group *group, uint32_t method);
CALVEX_API void sts_group_set_group_method(struct sts_group *group, uint32_t method);
/* Feeds one input record at *time; *boundary is the end of this input. Returns a mask with bit l set
 * for every level whose interval ended (0 when level 0 did not end), or CALVEX_EINVAL (nothing fed)
 * for a missing time or boundary, a level in use without buffers, an item method above 3, an offset
 * that is not a multiple of 4, or an input item larger than its level item. */
CALVEX_API int sts_group_input(struct sts_group *group, const void *input, const int64_t *time,
                               const int64_t *boundary);
/* sts_group_input with the boundary *time + level 0's time period. The C name is the record's own,
 * which C++ reports as hiding the record's constructor. */
#if defined(__cplusplus) && defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#endif
CALVEX_API int sts_group(struct sts_group *group, const void *input, const int64_t *time);
#if defined(__cplusplus) && defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
/* Restarts the level's items and clears its counter; CALVEX_EINVAL for a level of 8 or more. */
CALVEX_API int sts_group_restart(struct sts_group *group, uint32_t level);
CALVEX_API void sts_group_destroy(struct sts_group *group);

#ifdef __cplusplus
}
#endif

#endif /* CALVEX_STS_GROUP_H */
