/*
 * Calvex: flicker meter (IEC 61000-4-15) and rapid-voltage-change meter of one voltage channel.
 * Included by calvex.h.
 */
#ifndef CALVEX_FLICKER_H
#define CALVEX_FLICKER_H

#include "calvex.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Flicker meter --------------------------------------------------------------------------- */

#define CALVEX_FLICKER_BLOCK 16    /* decimated values per filter block */
#define CALVEX_FLICKER_MAX_ORDER 6 /* highest filter order of the chain */
#define CALVEX_FLICKER_STAGES 6
#define CALVEX_FLICKER_COEFFICIENTS 50 /* b and a of stages of orders 6, 6, 4, 1, 1, 1 */

typedef struct iir_stage {
  uint32_t order;        /* m */
  uint32_t block_length; /* CALVEX_FLICKER_BLOCK */
  const float *a;        /* denominator a[0..m], a[0] = 1 not used */
  const float *b;        /* numerator b[0..m] */
  uint32_t fill;         /* past samples held; 0 after a reset */
  float input_history[CALVEX_FLICKER_MAX_ORDER + CALVEX_FLICKER_BLOCK + 1];
  float output_history[CALVEX_FLICKER_MAX_ORDER + CALVEX_FLICKER_BLOCK + 1];
} iir_stage;

struct flicker_meter {
  iir_stage stage[CALVEX_FLICKER_STAGES];
  int32_t sample_rate;        /* samples per second, truncated */
  int32_t decimation;         /* input samples per decimated value */
  int32_t samples_per_window; /* decimated values per 200 ms: 80 (50 Hz) or 96 (60 Hz) */
  int32_t settled;            /* 1 once values are classified */
  int32_t frequency;          /* 50 or 60 */
  int32_t lamp_voltage;       /* 230 or 120 */
  int32_t reserved;
  int32_t settle_count;    /* decimated values seen while settling */
  float class_min;         /* level of class 0 */
  float class_ratio;       /* level ratio of neighbouring classes */
  float inverse_log_ratio; /* 1 / ln class_ratio */
  int32_t class_count;
  uint32_t *histogram; /* [class_count], owned */
  float pst_cube_sum;  /* sum of Pst cubed since the last Plt */
  int32_t pst_count;
  float gain_constant;
  int32_t setting_class_count;
  float setting_min_level;
  float setting_max_level;
  int32_t setting_settling;    /* decimated values */
  int32_t setting_pst_seconds; /* stored, not read */
  int32_t setting_plt_count;   /* stored, not read */
  float reference_rms;         /* mean r.m.s. in counts at the last normalisation */
  float gain;                  /* gain_constant / (4 reference_rms^4); 0 until normalised */
  float mean_rms;
  float rms_sum; /* window r.m.s. values (volts) since the last normalisation */
  float scale;   /* volts per count */
  uint32_t rms_count;
  /* Anti-alias decimator: a low-pass FIR evaluated at every decimation-th input sample, its
   * history carried across calls. */
  uint32_t fir_length;   /* taps in use */
  uint32_t fir_capacity; /* taps allocated */
  float *fir;            /* [fir_capacity] coefficients, owned */
  float *fir_history;    /* [history_capacity] inputs, oldest first, owned */
  uint32_t history_capacity;
  uint32_t history_fill; /* inputs held */
  uint32_t fir_phase;    /* inputs since the last decimated value */
  uint32_t block_fill;   /* decimated values waiting for a full block */
  float block[CALVEX_FLICKER_BLOCK];
  /* The stages' coefficients, designed for the lamp, the network and the decimated rate at every
   * lamp selection; the stages point into it. */
  float coefficients[CALVEX_FLICKER_COEFFICIENTS];
};

CALVEX_API flicker_meter *flicker_meter_create(float sample_rate);
/* CALVEX_EINVAL (meter zeroed) for a null meter, a rate below 1 or a failed allocation. */
CALVEX_API int flicker_meter_init(flicker_meter *meter, float sample_rate);
/* lamp 120 selects the 120 V lamp, any other the 230 V lamp; frequency 60 or else 50 Hz. The filter
 * chain is designed anew for that lamp and network at the decimated rate. */
CALVEX_API void flicker_meter_select_lamp(flicker_meter *meter, int32_t lamp_voltage, int32_t frequency);
CALVEX_API void flicker_meter_set_scale(flicker_meter *meter, float scale);
/* rms: the channel's window r.m.s. in volts */
CALVEX_API void flicker_meter_add_rms(flicker_meter *meter, float rms);
/* Writes up to capacity instantaneous flicker values into output (may be null). */
CALVEX_API void flicker_meter_input(flicker_meter *meter, const int16_t *samples, uint32_t n, float *output,
                                    uint32_t capacity);
/* Closes the interval: Pst into pst_out, curve_pairs (level, probability) pairs into curve_out (both
 * may be null). Returns the Pst values held, 0 while settling. */
CALVEX_API int flicker_meter_pst(flicker_meter *meter, float *pst_out, flicker_curve_point *curve_out,
                                 uint32_t curve_pairs);
CALVEX_API void flicker_meter_plt(flicker_meter *meter, float *plt_out);
CALVEX_API void flicker_meter_plt_peek(const flicker_meter *meter, float *plt_out);
CALVEX_API void flicker_meter_reset(flicker_meter *meter);
/* Frees what the meter owns; the caller frees a created meter. */
CALVEX_API void flicker_meter_destroy(flicker_meter *meter);
CALVEX_API int32_t flicker_meter_samples_per_window(const flicker_meter *meter);
CALVEX_API int32_t flicker_meter_class_count(const flicker_meter *meter);

/* ---- Rapid voltage change -------------------------------------------------------------------- */

#define CALVEX_VOLTAGE_CHANGE_RING 120

struct voltage_change_meter {
  double window[CALVEX_VOLTAGE_CHANGE_RING]; /* last half-cycle values, volts */
  int32_t window_len;
  int32_t position;
  double window_sum;
  float nominal; /* volts */
  int32_t steady_count;
  int32_t end_count;
  int32_t state; /* 0 filling, 1 seeking the first steady state, 2 running */
  int32_t steady;
  int32_t run;
  float last_level; /* per unit */
  float reference;  /* per unit */
  float dc;         /* per unit, signed */
  float dmax;       /* per unit, signed */
  float dc_max;
  float dmax_max;
  float over_count; /* half-cycles beyond 3.3 % */
  int32_t event_count;
  float steady_mean; /* volts */
  float steady_mean_pu;
};

/* n: half cycles that make a steady state (100 at 50 Hz, 120 at 60 Hz); nominal in volts. */
CALVEX_API void voltage_change_meter_init(voltage_change_meter *meter, int32_t n, float nominal);
/* Restarts the meter for a different nominal voltage; the same nominal keeps its history. */
CALVEX_API void voltage_change_meter_set_nominal(voltage_change_meter *meter, float nominal);
CALVEX_API void voltage_change_meter_input(voltage_change_meter *meter, float volts);
CALVEX_API void voltage_change_meter_input_array(voltage_change_meter *meter, const float *values, int32_t count);
CALVEX_API float voltage_change_meter_dc(const voltage_change_meter *meter);   /* percent */
CALVEX_API float voltage_change_meter_dmax(const voltage_change_meter *meter); /* percent */
CALVEX_API float voltage_change_meter_tmax(const voltage_change_meter *meter); /* seconds */
CALVEX_API int32_t voltage_change_meter_take_events(voltage_change_meter *meter);

#ifdef __cplusplus
}
#endif

#endif /* CALVEX_FLICKER_H */
