/*
 * Calvex: symmetrical components, window powers and the IEEE 1459 power calculator.
 * Included by calvex.h; see there for the records it refers to.
 */
#ifndef CALVEX_POWER_H
#define CALVEX_POWER_H

#include "calvex.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Symmetrical components ------------------------------------------------------------------ */

/* phases (radians) and magnitudes of L1, L2, L3; magnitude_out gets zero, positive, negative;
 * angle_out (may be null) their angles in degrees, 0 up to 360 (0 for a zero vector). */
CALVEX_API void symmetrical_components(float *magnitude_out, float *angle_out, const float *phases,
                                       const float *magnitudes);

/* ---- Window powers --------------------------------------------------------------------------- */

/* 1: block power factors carry the sign of the reactive power; other values: unsigned. */
CALVEX_API void calvex_set_pf_method(uint32_t method);
/* CALVEX_EINVAL (object zeroed) for a null argument or a failed allocation. */
CALVEX_API int phase_power_init(phase_power *power, harmonic_analyzer *voltage_analyzer,
                                harmonic_analyzer *current_analyzer, rms_meter *voltage_meter,
                                rms_meter *current_meter);
CALVEX_API void phase_power_destroy(phase_power *power);
/* One entry, one window of n samples; skips the block powers when the voltage meter completed no
 * block. */
CALVEX_API int phase_power_compute(phase_power *power, const int16_t *voltage, const int16_t *current, uint32_t n,
                                   float multiplier);
/* Every entry of one measurement point and its totals; voltage and current are the window's
 * channel-major buffers, n samples per channel. */
CALVEX_API void pq_context_power_step(pq_context *pq, const pq_context_definition *definition, const int16_t *voltage,
                                      const int16_t *current, uint32_t n);

/* ---- IEEE 1459 power calculator -------------------------------------------------------------- */

typedef struct ieee1459_entry {
  double voltage_threshold;
  double current_threshold;
  double power_threshold;
  double v, v_line;
  double vfund, vfund_line;
  double i, ifund;
  double vfund_angle, ifund_angle; /* degrees */
  double p;
  double vh, ih;
  double thd_v, thd_i; /* percent */
  double p1, ph, q1;
  double s, s1, sh, sn;
  double di, dv, dh;
  double sn_ratio;
  double n;
  double pf1, pf;
  double energy_p, energy_n, energy_s; /* per window, Wh, varh, VAh */
} ieee1459_entry;

enum { IEEE1459_FOUR_WIRE = 0, IEEE1459_THREE_WIRE = 1, IEEE1459_SINGLE_PHASE = 2, IEEE1459_TWO_PHASE = 3 };

typedef struct ieee1459_state {
  double voltage_threshold;
  double current_threshold;
  double power_threshold;
  ieee1459_entry entry[CALVEX_ENTRY_COUNT];
  double frequency;
  uint32_t cycles_per_window;
  double resistance;
  double vzero, vpos, vneg, izero, ipos, ineg;
  double vpos_angle, ipos_angle, vneg_angle, ineg_angle, vzero_angle, izero_angle; /* degrees */
  double p;
  double p1;
  double ve1, ve, ie1, ie;
  double se, veh, ieh, se1, sen, dei, dev, seh, deh, ph;
  double p1pos, q1pos, s1pos, pneg, qneg, sneg, pzero, qzero, szero;
  double su1;
  double n;
  double pf1pos, pf, sen_ratio, su1_ratio, thd_ve, thd_ie; /* the last four in percent */
  double ih_total;
  double energy_p, energy_n, energy_se;
  double ipos_active, ipos_reactive, iu;
  double loss_total, loss_neutral, loss_active, loss_reactive, loss_unbalance, loss_harmonic;
  uint32_t method; /* IEEE1459_* */
} ieee1459_state;

/* Thresholds, resistance and both points are the caller's to set; the calculator computes nothing
 * until phase_point and line_point are both set. */
typedef struct ieee1459_power_calculator {
  calculator base;
  ieee1459_state state;
  pq_context *phase_point; /* phase-to-neutral voltages */
  pq_context *line_point;  /* line-to-line voltages on the same entries */
} ieee1459_power_calculator;

CALVEX_API void ieee1459_power_calculator_init(ieee1459_power_calculator *calc);
CALVEX_API void ieee1459_power_calculator_destroy(ieee1459_power_calculator *calc);

#ifdef __cplusplus
}
#endif

#endif /* CALVEX_POWER_H */
