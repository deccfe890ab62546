/*
 * Calvex raw signal blocks: eight int16 channels (four voltages, then four currents), channel after
 * channel, with the 64-bit times of the first and the last point. Copies append points of a source
 * block to a destination block and interpolate the time stamps linearly over the point index.
 */
#include "calvex.h" /* before the guard: calvex.h includes this header at its end */

#ifndef CALVEX_RAW_SIGNAL_H
#define CALVEX_RAW_SIGNAL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define CALVEX_RAW_CHANNELS 8 /* channels of a raw signal block */

typedef struct electric_raw_signal_private electric_raw_signal_private;

/* Signal-info flags of a block in the synchronised buffer. */
enum {
  CALVEX_SIGNAL_ORDINARY = 0,
  CALVEX_SIGNAL_SYNC_START = 1, /* the block starts at a synchronisation point */
  CALVEX_SIGNAL_SYNC_SPAN = 2   /* the block spans one */
};

/* Caller-allocated. */
typedef struct electric_raw_signal {
  int64_t start_time;                     /* time of the first point, in the host's unit */
  int64_t end_time;                       /* time of the last point */
  float average;                          /* taken from the first source, summed, then the mean over the sources */
  uint32_t attribute;                     /* copied from the first source */
  uint32_t position[CALVEX_RAW_CHANNELS]; /* first source's, increased by its first copied point */
  uint32_t reserved0;
  uint32_t point_count;              /* points per channel */
  int16_t *samples;                  /* point_count x 8; channel c starts at c x point_count */
  electric_raw_signal_private *priv; /* fill and copy counts, buffer ownership, name */
  uint32_t reserved1[3];
  uint32_t info; /* CALVEX_SIGNAL_* */
} electric_raw_signal;

/* Zeroes the record and allocates its private block; CALVEX_EINVAL when that fails. */
CALVEX_API int electric_raw_signal_init(electric_raw_signal *signal);
CALVEX_API void electric_raw_signal_set_name(electric_raw_signal *signal, const char *name);
/* n points, block emptied. A signal that owns a buffer keeps it: CALVEX_EINVAL when n points do not
 * fit it. Otherwise allocates n x 16 bytes; CALVEX_EINVAL when that fails. */
CALVEX_API int electric_raw_signal_dynamic_allocate_buffer(electric_raw_signal *signal, uint32_t n);
/* Empties the block; CALVEX_EINVAL (old count kept) when n points do not fit the capacity. */
CALVEX_API int electric_raw_signal_resize_buffer(electric_raw_signal *signal, uint32_t n);
/* Frees an owned buffer and uses the caller's buffer of n points (n x 8 samples). */
CALVEX_API int electric_raw_signal_static_set_buffer(electric_raw_signal *signal, uint32_t n, int16_t *buffer);
/* Start of channel i (voltage) and i + 4 (current), null for i of 4 or more; either out may be null. */
CALVEX_API void electric_raw_signal_get_channel_buffer(electric_raw_signal *signal, uint32_t i, int16_t **voltage,
                                                       int16_t **current);
CALVEX_API void electric_raw_signal_make_empty(electric_raw_signal *signal);
/* 1 when no point is filled, else 0. */
CALVEX_API int electric_raw_signal_is_empty(const electric_raw_signal *signal);
CALVEX_API void electric_raw_signal_destroy(electric_raw_signal *signal);

/* Copies: 1 when the destination became full with this call, 0 otherwise, CALVEX_EINVAL for a
 * destination without points or private block, a source without samples, or points outside the
 * source. rest (optional) receives the requested points that did not fit. A full destination starts
 * over before it takes points; a call that requests no point changes nothing and tells whether the
 * destination is full. */
CALVEX_API int electric_raw_signal_copy(electric_raw_signal *destination, const electric_raw_signal *source,
                                        uint32_t *rest);
/* Source points k .. n-1. */
CALVEX_API int electric_raw_signal_copy_with_offset(electric_raw_signal *destination, const electric_raw_signal *source,
                                                    uint32_t k, uint32_t *rest);
/* The last r source points. */
CALVEX_API int electric_raw_signal_copy_rest(electric_raw_signal *destination, const electric_raw_signal *source,
                                             uint32_t r, uint32_t *rest);
/* With i = (n - 1) x (time - start) / (end - start): points 0 .. i when start <= time <= end, none
 * otherwise. CALVEX_EINVAL for a source of several points with equal start and end times. */
CALVEX_API int electric_raw_signal_copy_le_time(electric_raw_signal *destination, const electric_raw_signal *source,
                                                int64_t time, uint32_t *rest);
/* Points i .. n-1 when start <= time <= end, all points when time < start, none when time > end. */
CALVEX_API int electric_raw_signal_copy_eg_time(electric_raw_signal *destination, const electric_raw_signal *source,
                                                int64_t time, uint32_t *rest);

#ifdef __cplusplus
}
#endif

#endif /* CALVEX_RAW_SIGNAL_H */
