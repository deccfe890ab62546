/*
 * Calvex zero crossing and half-cycle r.m.s. calculators, for insertion into a measurement point.
 *
 * The zero-crossing calculator ("zero crossing", order 9) finds for every entry's voltage and current
 * the sample in the first half cycle of the window at which the fundamental crosses zero. The
 * half-cycle calculator ("zero crossing rms", order 10) computes per row (voltages of entries 0-3,
 * then currents) the r.m.s. of every half cycle that starts at those crossings, and one-cycle r.m.s.
 * values refreshed every half cycle; both carry partial sums from one window to the next.
 *
 * Use: zero_crossing_calculator_init, zero_crossing_halfrms_calculator_init,
 * zero_crossing_halfrms_calculator_register_zcc, then pq_context_insert_calculator with the
 * half-cycle calculator only: it inserts its zero-crossing calculator into the same point, which
 * then runs first in every window.
 */
#include "calvex.h" /* before the guard: calvex.h includes this header at its end */

#ifndef CALVEX_ZERO_CROSSING_H
#define CALVEX_ZERO_CROSSING_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define CALVEX_HALF_CYCLE_ROWS 8 /* voltages of entries 0-3, then currents of entries 0-3 */
/* Values per row: every half cycle of a window a device context accepts (at most 32), the joined
 * one included. */
#define CALVEX_HALF_CYCLE_MAX_VALUES CALVEX_RMS_MAX_VALUES

typedef struct zero_crossing_calculator {
  calculator base;
  uint32_t voltage_index[CALVEX_ENTRY_COUNT]; /* 0 .. H-1, H samples per half cycle */
  uint32_t current_index[CALVEX_ENTRY_COUNT];
  channel_fft *voltage_fft[CALVEX_ENTRY_COUNT]; /* of each entry's device channel */
  channel_fft *current_fft[CALVEX_ENTRY_COUNT];
  uint32_t reserved;
} zero_crossing_calculator;

typedef struct zero_crossing_halfrms_calculator {
  calculator base;
  zero_crossing_calculator *zero_crossing; /* linked calculator, or null: offsets 0 */
  uint32_t half_cycle_count;               /* full half cycles of the voltage row of entry 3 */
  /* Row r: [joined half cycle, when there is one] then the window's full half cycles. */
  float half_cycle[CALVEX_HALF_CYCLE_ROWS][CALVEX_HALF_CYCLE_MAX_VALUES];
  /* Row r: value i is the r.m.s. of the cycle that ends with half cycle i (from sample 0 on). */
  float one_cycle[CALVEX_HALF_CYCLE_ROWS][CALVEX_HALF_CYCLE_MAX_VALUES];
  uint32_t offset[CALVEX_HALF_CYCLE_ROWS];     /* zero crossings used in the last window */
  int32_t last_sample[CALVEX_HALF_CYCLE_ROWS]; /* last sample of the last full half cycle */
  uint32_t window_size;                        /* N */
  uint32_t *squares;                           /* 8 rows of N squares, owned */
  uint32_t one_cycle_enabled;                  /* 1 after init */
  float voltage_scale[CALVEX_ENTRY_COUNT];
  float current_scale[CALVEX_ENTRY_COUNT];
  uint64_t remainder_sum[CALVEX_HALF_CYCLE_ROWS]; /* squares after the last full half cycle */
  uint64_t last_half_sum[CALVEX_HALF_CYCLE_ROWS]; /* squares of the one-cycle sequence's last half */
  uint32_t samples_per_cycle;
  uint32_t value_count[CALVEX_HALF_CYCLE_ROWS]; /* half_cycle values of each row in the last window */
  uint32_t one_cycle_count;                     /* one_cycle values of every row */
} zero_crossing_halfrms_calculator;

CALVEX_API void zero_crossing_calculator_init(zero_crossing_calculator *calc);
CALVEX_API void zero_crossing_calculator_destroy(zero_crossing_calculator *calc);
CALVEX_API void zero_crossing_halfrms_calculator_init(zero_crossing_halfrms_calculator *calc);
/* Links the zero-crossing calculator; CALVEX_EINVAL (no link) when it is null or its order is not
 * below this calculator's. */
CALVEX_API int zero_crossing_halfrms_calculator_register_zcc(zero_crossing_halfrms_calculator *calc,
                                                             zero_crossing_calculator *zero_crossing);
CALVEX_API void zero_crossing_halfrms_calculator_destroy(zero_crossing_halfrms_calculator *calc);

#ifdef __cplusplus
}
#endif

#endif /* CALVEX_ZERO_CROSSING_H */
