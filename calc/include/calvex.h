/*
 * Calvex: power-quality calculation library.
 *
 * A device context holds the analysers of every voltage and current channel of one instrument and one
 * measurement point (pq_context) per entry of a definition table. The caller hands it one window of
 * int16 samples per call (device_context_input); every result stays in the records below, where the
 * caller reads it. All records are allocated by the caller or by the library's init functions and have
 * fixed layouts: the field order is part of the interface.
 *
 * The library has no threads. A device context is used from one thread at a time; the library-wide
 * settings (calvex_set_*) are plain globals read at every window.
 *
 * Results: 0 for success, negative CALVEX_E* codes for failures, unless a function states otherwise.
 * Units: samples are converter counts (int16); scales convert counts to volts or amperes; frequencies in
 * Hz; angles in radians unless stated as degrees.
 */
#ifndef CALVEX_H
#define CALVEX_H

#include <stdint.h>

#if defined(__GNUC__)
#define CALVEX_API __attribute__((visibility("default")))
#else
#define CALVEX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Result codes ---------------------------------------------------------------------------- */

enum {
  CALVEX_OK = 0,      /* success */
  CALVEX_EINVAL = -1, /* bad argument or configuration, full table, missing entry, failed allocation */
  CALVEX_EEXIST = -2  /* entry already present */
};

/* device_context_input results, combined with bitwise OR. */
enum {
  CALVEX_WINDOW_DONE = 1,          /* the window was measured */
  CALVEX_VOLTAGE_CHANGE_STEP = 224 /* the rapid-voltage-change step ran for at least one channel */
};

/* Text for a result code, for the caller's log; never null. */
CALVEX_API const char *calvex_strerror(int code);

/* ---- Limits ---------------------------------------------------------------------------------- */

#define CALVEX_RMS_MAX_VALUES 32          /* r.m.s. blocks one rms_meter_input call may complete */
#define CALVEX_MAX_CHANNELS 64            /* voltage or current channels of a device context */
#define CALVEX_ENTRY_COUNT 4              /* measurement entries of a measurement point (L1, L2, L3, N) */
#define CALVEX_MAX_CALCULATORS 32         /* calculator slots of a measurement point */
#define CALVEX_WIRING_TYPE_COUNT 11       /* measurement-point wiring types 0..10 */
#define CALVEX_DEFINITION_END 0xFFFFFFFFu /* first word of the entry that ends a definition table */

typedef struct device_context device_context;
typedef struct pq_context pq_context;
typedef struct calculator calculator;
typedef struct preprocessor_node preprocessor_node;
typedef struct flicker_meter flicker_meter;               /* flicker meter of one voltage channel */
typedef struct voltage_change_meter voltage_change_meter; /* rapid-voltage-change meter of one channel */

/* ---- Configuration --------------------------------------------------------------------------- */

/* One measurement point: device channel behind each of its four entries. */
typedef struct pq_context_definition {
  uint32_t voltage_map[CALVEX_ENTRY_COUNT]; /* each < voltage channel count; [0] == END ends a table */
  uint32_t current_map[CALVEX_ENTRY_COUNT]; /* each < current channel count */
  const char *name;                         /* zero-ended, must outlive the context */
} pq_context_definition;

/* Read during device_context_init only; name and table must outlive the context. */
typedef struct device_context_config {
  uint32_t voltage_channel_count;           /* 1 .. CALVEX_MAX_CHANNELS */
  uint32_t current_channel_count;           /* 0 .. CALVEX_MAX_CHANNELS */
  float sample_rate;                        /* samples per second, 1 .. 1e7 (25600) */
  uint32_t window_size;                     /* samples per channel and window: (rate / f) x (f x 200 / 1000) */
  float voltage_scale;                      /* volts per count, every voltage channel */
  float current_scale;                      /* amperes per count, every current channel */
  const char *device_name;                  /* kept, not read */
  uint32_t harmonic_count;                  /* orders with a single-bin value and phase, >= 1 (50) */
  uint32_t harmonic_subgroup_count;         /* harmonic subgroups, >= 1 (50) */
  uint32_t interharmonic_count;             /* interharmonic centred subgroups (50) */
  uint32_t band_count;                      /* 200 Hz bands from 2 kHz up (35) */
  uint32_t unused[4];                       /* not read */
  uint32_t nominal_frequency;               /* Hz, 5 .. sample_rate / 2 (50 or 60) */
  const pq_context_definition *definitions; /* table ended by an entry whose first word is END */
} device_context_config;

/* ---- Block r.m.s. meter ---------------------------------------------------------------------- */

typedef struct rms_meter {
  uint32_t points; /* block length P in samples, > 0 */
  float scale;     /* physical units per count */
  float offset;    /* added to each scaled r.m.s. value */
  uint32_t reserved0;
  uint64_t total_sum_squares; /* sum of squares over all samples of the last call */
  uint32_t carry_count;       /* samples of the unfinished block carried to the next call */
  uint32_t reserved1;
  uint64_t carry_sum_squares;                  /* their sum of squares */
  uint32_t value_count;                        /* blocks completed by the last call */
  float rms[CALVEX_RMS_MAX_VALUES];            /* scaled r.m.s. of each completed block */
  float maximum[CALVEX_RMS_MAX_VALUES];        /* largest sample x scale */
  float minimum[CALVEX_RMS_MAX_VALUES];        /* smallest sample x scale */
  float crest_factor[CALVEX_RMS_MAX_VALUES];   /* peak / r.m.s. */
  float form_factor[CALVEX_RMS_MAX_VALUES];    /* r.m.s. / rectified mean */
  float rectified_mean[CALVEX_RMS_MAX_VALUES]; /* scaled average rectified value */
} rms_meter;

CALVEX_API int rms_meter_init(rms_meter *meter);
CALVEX_API void rms_meter_set_points(rms_meter *meter, uint32_t points);
CALVEX_API void rms_meter_reset(rms_meter *meter);
CALVEX_API void rms_meter_set_scale(rms_meter *meter, float scale);
/* n samples of one channel; CALVEX_EINVAL (meter unchanged) when P is 0 or the call would complete
 * more than CALVEX_RMS_MAX_VALUES blocks. */
CALVEX_API int rms_meter_input(rms_meter *meter, const int16_t *samples, uint32_t n);
CALVEX_API int rms_meter_input_half(rms_meter *meter, const int16_t *samples, uint32_t n);
CALVEX_API int rms_meter_destroy(rms_meter *meter);

/* ---- Channel transform ----------------------------------------------------------------------- */

typedef struct calvex_complex {
  float re;
  float im;
} calvex_complex;

typedef struct channel_fft {
  float scale;     /* physical units per count */
  uint32_t length; /* transform length N = window size */
  uint32_t reserved0;
  float sample_rate;        /* samples per second */
  float resolution;         /* bin spacing, Hz: sample_rate / N */
  float nominal_frequency;  /* Hz */
  uint32_t fundamental_bin; /* nominal_frequency / resolution, truncated */
  void *plan;               /* real-to-complex single-precision plan */
  float *input;             /* N samples as floats */
  calvex_complex *output;   /* N bins; the transform fills 0 .. N/2 */
  uint32_t reserved1;
} channel_fft;

/* ---- Harmonic analysis (IEC 61000-4-7) ------------------------------------------------------- */

typedef struct harmonic_analyzer {
  float thd;      /* percent of the reference, orders 2 .. THD count + 1 */
  float dc;       /* |window mean|, scaled */
  float dc_ratio; /* percent of the reference */
  uint32_t harmonic_count;
  float harmonic_total;  /* r.m.s. of the subgroups of orders 2 .. subgroup_count, scaled */
  float *harmonic;       /* [harmonic_count] single-bin r.m.s., index 0 = order 1, scaled */
  float *phase;          /* [harmonic_count] radians; degrees after the phase step */
  float *harmonic_ratio; /* [harmonic_count] percent of harmonic[0] */
  uint32_t subgroup_count;
  float *subgroup;       /* [subgroup_count] harmonic subgroup r.m.s., scaled */
  float *subgroup_ratio; /* [subgroup_count] percent of the reference */
  uint32_t interharmonic_count;
  float interharmonic_distortion; /* percent of the reference */
  float *interharmonic;           /* [interharmonic_count] centred subgroup between orders j and j+1 */
  float *interharmonic_ratio;     /* percent of the reference */
  uint32_t band_count;
  float band_distortion; /* percent of the reference */
  float *band;           /* [band_count] 200 Hz band r.m.s. from 2 kHz up, scaled */
  float *band_ratio;     /* percent of the reference */
  float even_distortion; /* percent, orders 2, 4, 6, ... */
  float odd_distortion;  /* percent, orders 3, 5, 7, ... */
  rms_meter **rms_link;  /* cell holding the channel's window meter, or null */
} harmonic_analyzer;

/* Phase wrap of the degree results: 0 -> [0, 360), 1 -> [-180, 180), 2 accepted and wraps as 0. */
CALVEX_API void calvex_set_round_degree_method(uint32_t method);
/* 0: percentages refer to the fundamental subgroup; non-zero: to the channel's window r.m.s. */
CALVEX_API void calvex_set_harm_relative(uint32_t flag);
/* Highest THD order: count (0 selects every subgroup order); default 40. */
CALVEX_API void calvex_set_thd_count(uint32_t count);

CALVEX_API int harmonic_analyzer_init(harmonic_analyzer *analyzer, const device_context_config *config);
CALVEX_API void harmonic_analyzer_link_rms(harmonic_analyzer *analyzer, rms_meter *meter);
/* Does nothing when the analyser's counts need bins beyond the transform's N/2 + 1. */
CALVEX_API void harmonic_analyzer_compute(const channel_fft *fft, harmonic_analyzer *analyzer);
CALVEX_API int harmonic_analyzer_destroy(harmonic_analyzer *analyzer);
/* phase[i] -= (i + 1) x reference (radians). */
CALVEX_API void harmonic_phase_relative(harmonic_analyzer *analyzer, float reference);
CALVEX_API void harmonic_phase_degrees(harmonic_analyzer *analyzer);
/* Round to decimals (0..4; more act as 4) and wrap by the round-degree method. */
CALVEX_API void harmonic_phase_round_wrap(harmonic_analyzer *analyzer, uint32_t decimals);
CALVEX_API void angles_round_wrap(float *degrees, uint32_t n, uint32_t decimals);

/* ---- K-factor -------------------------------------------------------------------------------- */

/* method 0: sum h^2 a_h^2 / sum a_h^2 over orders 1..50; method 1: odd orders with exponent q and
 * eddy-current share e. Other methods are ignored. */
CALVEX_API void calvex_set_kfactor_method(int32_t method, float e, float q);

/* ---- Window powers (layout of the measurement point's per-entry record) ---------------------- */

typedef struct phase_power {
  uint32_t block_count;
  float active_power[CALVEX_RMS_MAX_VALUES];    /* W */
  float reactive_power[CALVEX_RMS_MAX_VALUES];  /* var, signed */
  float apparent_power[CALVEX_RMS_MAX_VALUES];  /* VA */
  float active_energy[CALVEX_RMS_MAX_VALUES];   /* Wh */
  float reactive_energy[CALVEX_RMS_MAX_VALUES]; /* varh */
  float apparent_energy[CALVEX_RMS_MAX_VALUES]; /* VAh */
  float power_factor[CALVEX_RMS_MAX_VALUES];
  float dc_power;
  float dc_power_ratio;
  uint32_t harmonic_power_count;
  float harmonic_power_ratio_total;
  float *harmonic_power;                /* W, index 0 = order 1 */
  float *harmonic_phase_difference;     /* radians */
  float *harmonic_phase_difference_deg; /* degrees */
  float *harmonic_power_ratio;          /* percent of harmonic_power[0] */
  float harmonic_power_total;
  float harmonic_power_ratio_sum;
  uint32_t harmonic_power_enabled;
  uint32_t power_enabled;
  harmonic_analyzer *voltage_analyzer;
  harmonic_analyzer *current_analyzer;
  rms_meter *voltage_meter;
  rms_meter *current_meter;
} phase_power;

/* ---- Flicker and rapid voltage change (per voltage channel) ---------------------------------- */

typedef struct voltage_change_channel {
  float dc;        /* percent of nominal */
  float dmax;      /* percent of nominal */
  float tmax;      /* seconds */
  uint32_t events; /* changes taken in the last window */
  voltage_change_meter *meter;
} voltage_change_channel;

typedef struct flicker_curve_point {
  float level;
  float probability;
} flicker_curve_point;

typedef struct flicker_channel {
  float pst;
  float plt;
  uint32_t output_length;
  float *output; /* instantaneous flicker values of one window */
  uint32_t curve_length;
  flicker_curve_point *curve;
  uint32_t reserved0;
  uint32_t reserved1;
  rms_meter *window_meter;
  voltage_change_channel *voltage_change;
  flicker_meter *meter;
} flicker_channel;

/* ---- Calculators ----------------------------------------------------------------------------- */

typedef int (*calculator_reset_hook)(calculator *calc);
/* entry 0..3, scale in units per count */
typedef int (*calculator_mapping_hook)(calculator *calc, uint32_t entry, float scale);
/* Vn, In: the n samples of entry n's voltage and current channel */
typedef int (*calculator_compute_hook)(calculator *calc, const int16_t *v0, const int16_t *i0, const int16_t *v1,
                                       const int16_t *i1, const int16_t *v2, const int16_t *i2, const int16_t *v3,
                                       const int16_t *i3, uint32_t n);
typedef int (*calculator_wiring_hook)(calculator *calc, uint32_t wiring_type);

/* Caller-allocated, often the head of a larger record. Null hooks are skipped. */
struct calculator {
  pq_context *owner;    /* measurement point whose list holds it, or null */
  uint32_t phase_count; /* from the wiring type */
  uint32_t neutral;     /* 1 when the neutral entry takes part */
  int32_t order;        /* lower runs first */
  calculator_reset_hook reset;
  calculator_mapping_hook map_voltage;
  calculator_mapping_hook map_current;
  calculator_compute_hook compute;
  calculator_wiring_hook wiring;
  uint32_t enabled; /* compute runs only when non-zero */
  const char *name;
  uint32_t reserved;
};

CALVEX_API void calculator_init(calculator *calc);
CALVEX_API void calculator_enable(calculator *calc);
CALVEX_API void calculator_disable(calculator *calc);
CALVEX_API void calculator_destroy(calculator *calc);

/* Built-in calculator of three-wire points ("two meter"). */
typedef struct two_meter_calculator {
  calculator base;
  double active_power;   /* W */
  double apparent_power; /* VA */
  double reactive_power; /* var */
  double power_factor;
  double factor1; /* used only without an owner */
  double factor2;
} two_meter_calculator;

/* ---- Measurement point ----------------------------------------------------------------------- */

struct pq_context {
  harmonic_analyzer *voltage_harmonics[CALVEX_ENTRY_COUNT];
  harmonic_analyzer *current_harmonics[CALVEX_ENTRY_COUNT];
  flicker_channel *flicker[CALVEX_ENTRY_COUNT];
  voltage_change_channel *voltage_change[CALVEX_ENTRY_COUNT];
  rms_meter *voltage_rms[CALVEX_ENTRY_COUNT]; /* window meters */
  rms_meter *current_rms[CALVEX_ENTRY_COUNT];
  rms_meter *voltage_half_rms[CALVEX_ENTRY_COUNT]; /* half-cycle meters */
  rms_meter *current_half_rms[CALVEX_ENTRY_COUNT];
  phase_power powers[CALVEX_ENTRY_COUNT];
  uint32_t total_block_count;
  float total_power_factor[CALVEX_RMS_MAX_VALUES];
  float total_active_power[CALVEX_RMS_MAX_VALUES];
  float total_reactive_power[CALVEX_RMS_MAX_VALUES];
  float total_apparent_power[CALVEX_RMS_MAX_VALUES];
  float total_active_energy[CALVEX_RMS_MAX_VALUES];
  float total_reactive_energy[CALVEX_RMS_MAX_VALUES];
  float total_apparent_energy[CALVEX_RMS_MAX_VALUES];
  float voltage_positive_sequence;
  float voltage_negative_sequence;
  float voltage_zero_sequence;
  float voltage_zero_unbalance;     /* percent */
  float voltage_negative_unbalance; /* percent */
  float current_positive_sequence;
  float current_negative_sequence;
  float current_zero_sequence;
  float current_zero_unbalance;
  float current_negative_unbalance;
  float voltage_positive_angle; /* degrees */
  float voltage_negative_angle;
  float voltage_zero_angle;
  float current_positive_angle;
  float current_negative_angle;
  float current_zero_angle;
  float k_factor[CALVEX_ENTRY_COUNT];
  float displacement_factor[CALVEX_ENTRY_COUNT];
  float sample_rate; /* samples per second */
  float frequency;   /* Hz, from device_context_input_ex; 0 until then */
  const char *name;
  device_context *owner;
  float power_multiplier;
  uint32_t wiring_type; /* 0..10 */
  two_meter_calculator two_meter;
  calculator *calculators[CALVEX_MAX_CALCULATORS];
  uint32_t calculator_count;
};

/* CALVEX_EINVAL when the list is full or calc has an owner; CALVEX_EEXIST when already listed. */
CALVEX_API int pq_context_insert_calculator(pq_context *pq, calculator *calc);
CALVEX_API int pq_context_delete_calculator(pq_context *pq, calculator *calc);
CALVEX_API int pq_context_get_this_index(const pq_context *pq);
/* Device channel of entry 0..3; CALVEX_EINVAL for a bad entry or a point without a device context. */
CALVEX_API int pq_context_map_voltage_entry(const pq_context *pq, uint32_t entry);
CALVEX_API int pq_context_map_current_entry(const pq_context *pq, uint32_t entry);
/* type 0..10 */
CALVEX_API int pq_context_set_wiring_type(pq_context *pq, uint32_t type);

/* ---- Preprocessors --------------------------------------------------------------------------- */

/* Runs on the whole window in place; non-zero lets the chain continue. */
typedef int (*preprocessor_run_hook)(preprocessor_node *node, int16_t *voltage, uint32_t voltage_count,
                                     int16_t *current, uint32_t current_count);

struct preprocessor_node {
  preprocessor_run_hook run;
  uint32_t enabled;
  preprocessor_node *next;
  device_context *owner; /* set while a device context holds the chain */
  uint32_t reserved;
};

typedef struct wiring_type_preprocessor {
  preprocessor_node head;
  uint32_t wiring_type; /* 0..11; 12 and more stop the chain */
} wiring_type_preprocessor;

typedef struct integral_preprocessor {
  preprocessor_node head;
  uint32_t channel_enabled[CALVEX_ENTRY_COUNT]; /* integrate current channel c when non-zero */
  float factor;                                 /* integration factor of the last window */
  float sample_rate;                            /* samples per second */
  float gain;
  float step; /* 2 pi gain / sample_rate */
} integral_preprocessor;

typedef struct dc_removal_preprocessor {
  preprocessor_node head;
} dc_removal_preprocessor;

/* Counts are totals over all channels of a kind. Returns 1 when every node ran and reported
 * non-zero, else 0. */
CALVEX_API int preproccess_run(preprocessor_node *first, int16_t *voltage, uint32_t voltage_count, int16_t *current,
                               uint32_t current_count);
CALVEX_API void preproccessor_wiring_type_init(wiring_type_preprocessor *node);
CALVEX_API void preproccessor_wiring_type_set(wiring_type_preprocessor *node, uint32_t type);
CALVEX_API void preproccessor_integral_init(integral_preprocessor *node);
/* sample_rate > 0 in samples per second */
CALVEX_API void preproccessor_integral_set(integral_preprocessor *node, float sample_rate, float gain);
/* Both take any node kind: detach the owner's chain, then clear the head. */
CALVEX_API void preproccessor_wiring_type_destroy(preprocessor_node *node);
CALVEX_API void preproccessor_integral_destroy(preprocessor_node *node);

/* ---- Sample correction ----------------------------------------------------------------------- */

enum { SAMPLE_FIXING_DIRECT = 1, SAMPLE_FIXING_TABLE = 2 };

typedef struct sample_fixing {
  uint32_t mode; /* SAMPLE_FIXING_DIRECT or SAMPLE_FIXING_TABLE */
  float gain;
  float offset;          /* counts, subtracted after the gain */
  int16_t *table;        /* 65536 corrected values, owned */
  int16_t *table_centre; /* table + 32768: entry of input 0 */
} sample_fixing;

typedef struct system_sample_fixing {
  uint32_t enabled;
  sample_fixing channel[8];
} system_sample_fixing;

/* CALVEX_EINVAL when the table could not be allocated (direct mode still works). */
CALVEX_API int sample_fixing_init(sample_fixing *fixing);
/* Returns 1 when the correction is usable, 0 in table mode without a table. */
CALVEX_API int sample_fixing_set(sample_fixing *fixing, float gain, float offset);
CALVEX_API void sample_fixing_fix(const sample_fixing *fixing, int16_t *samples, uint32_t n);
CALVEX_API void sample_fixing_destroy(sample_fixing *fixing);
CALVEX_API int system_sample_fixing_init(system_sample_fixing *set);
CALVEX_API void system_sample_fixing_enable(system_sample_fixing *set);
CALVEX_API void system_sample_fixing_disable(system_sample_fixing *set);
/* samples: 8 channel blocks of n samples each */
CALVEX_API void system_sample_fixing_fix(const system_sample_fixing *set, int16_t *samples, uint32_t n);
CALVEX_API void system_sample_fixing_destroy(system_sample_fixing *set);

/* ---- Device context -------------------------------------------------------------------------- */

struct device_context {
  const char *device_name;
  const pq_context_definition *definitions;
  pq_context *pq_contexts; /* [pq_count] */
  uint32_t pq_count;
  uint32_t voltage_channel_count;
  uint32_t current_channel_count;
  uint32_t cycles_per_window; /* nominal cycles in 200 ms */
  uint32_t nominal_frequency; /* Hz */
  uint32_t samples_per_cycle;
  channel_fft *voltage_fft; /* one per voltage channel */
  channel_fft *current_fft;
  harmonic_analyzer *voltage_harmonics;
  harmonic_analyzer *current_harmonics;
  rms_meter *voltage_rms; /* window meters */
  rms_meter *current_rms;
  rms_meter *voltage_half_rms; /* half-cycle meters */
  rms_meter *current_half_rms;
  flicker_channel *flicker;
  voltage_change_channel *voltage_change;
  preprocessor_node *preprocessors;
  uint32_t flicker_enabled;
  uint32_t voltage_change_enabled;
  uint32_t phase_enabled;
  uint32_t k_factor_enabled;
  uint32_t displacement_factor_enabled;
  uint32_t voltage_fft_enabled;
  uint32_t current_fft_enabled;
  uint32_t voltage_half_rms_enabled;
  uint32_t current_half_rms_enabled;
  uint32_t voltage_symmetrical_enabled;
  uint32_t current_symmetrical_enabled;
  uint32_t reserved;
};

/* Builds the context; CALVEX_EINVAL (context left zeroed) for a bad configuration or a failed
 * allocation. */
CALVEX_API int device_context_init(device_context *context, const device_context_config *config);
CALVEX_API int device_context_destroy(device_context *context);
/* channel < channel count of its kind; scale in units per count */
CALVEX_API int device_context_set_voltage_scale(device_context *context, uint32_t channel, float scale);
CALVEX_API int device_context_set_current_scale(device_context *context, uint32_t channel, float scale);
/* volts */
CALVEX_API int device_context_set_nominal_voltage(device_context *context, float volts);
/* Block length of every window meter, in samples; CALVEX_EINVAL when 0 or when a window would
 * complete more than CALVEX_RMS_MAX_VALUES blocks. */
CALVEX_API int device_context_set_rms_points(device_context *context, uint32_t points);
/* lamp 230 or 120 (V), frequency 50 or 60 (Hz) */
CALVEX_API int device_context_flicker_select_lamp(device_context *context, int32_t lamp, int32_t frequency);
CALVEX_API int device_context_flicker_done(device_context *context);
CALVEX_API int device_context_flicker_done_ex(device_context *context, int32_t flag);
/* Samples channel after channel, window size per channel; counts are totals and must cover every
 * channel. Returns CALVEX_WINDOW_DONE, ORed with CALVEX_VOLTAGE_CHANGE_STEP when that step ran, or
 * CALVEX_EINVAL. */
CALVEX_API int device_context_input(device_context *context, int16_t *voltage, uint32_t voltage_count, int16_t *current,
                                    uint32_t current_count);
/* frequency: measured line frequency, Hz */
CALVEX_API int device_context_input_ex(device_context *context, int16_t *voltage, uint32_t voltage_count,
                                       int16_t *current, uint32_t current_count, float frequency);
CALVEX_API pq_context *device_context_get_pq_by_index(device_context *context, uint32_t index);
CALVEX_API pq_context *device_context_get_pq_by_name(device_context *context, const char *name);
CALVEX_API int device_context_pq_reset(pq_context *pq);
CALVEX_API int device_context_pq_reset_by_name(device_context *context, const char *name);
/* Installs a non-empty chain; the nodes must outlive their installation. */
CALVEX_API int device_context_add_preproccessor(device_context *context, preprocessor_node *first);
CALVEX_API int device_context_del_preproccessor(device_context *context);

#ifdef __cplusplus
}
#endif

#include "calvex_power.h"
#include "calvex_flicker.h"
#include "calvex_raw_signal.h"
#include "calvex_sync.h"
#include "calvex_sts_group.h"
#include "calvex_zero_crossing.h"
#include "calvex_config.h"

#endif /* CALVEX_H */
