// IEEE 1459 power calculator: single-phase quantities of every entry and the effective, fundamental,
// sequence and loss quantities of the system, from the results two measurement points already hold.
#include <cmath>
#include <cstring>

#include "calvex.h"

namespace {

constexpr double kRadiansPerDegree = 0.01745329277777778;
constexpr double kDegreesPerRadian = 57.295780490442965;
constexpr double kHoursPerSecond = 0.0002777777777777778;
constexpr double kInverseRootThree = 0.5773502691896258;
constexpr int32_t kOrder = 51;

// Returns 0 for negative or NaN arguments, so a difference of squares that rounding pushes just
// below zero ends as 0 and not as NaN.
double Root(double x) { return x > 0.0 ? std::sqrt(x) : 0.0; }

double Sq(double x) { return x * x; }

// Takes the first r.m.s. block and the fundamental (index 0) of each entry. The sequence values
// must be copied afresh for each window because EffectiveValues scales or clears them in place.
// Method, thresholds and resistance are left as they were set.
void Gather(ieee1459_power_calculator *c) {
  ieee1459_state &s = c->state;
  const pq_context *phase = c->phase_point;
  const pq_context *line = c->line_point;
  // In the three-wire method the magnitudes and sequence values come from the line point;
  // EffectiveValues later turns the sequence voltages into phase values.
  const pq_context *src = s.method == IEEE1459_THREE_WIRE ? line : phase;
  for (uint32_t e = 0; e < CALVEX_ENTRY_COUNT; ++e) {
    ieee1459_entry &x = s.entry[e];
    x.v = src->voltage_rms[e]->rms[0];
    x.v_line = line->voltage_rms[e]->rms[0];
    x.i = src->current_rms[e]->rms[0];
    x.vfund = src->voltage_harmonics[e]->harmonic[0];
    x.vfund_line = line->voltage_harmonics[e]->harmonic[0];
    x.ifund = src->current_harmonics[e]->harmonic[0];
    // Angles and active power come from the phase point in each method. The analyzer's radians
    // become degrees here, the unit of all angles kept in the state.
    x.vfund_angle = phase->voltage_harmonics[e]->phase[0] * kDegreesPerRadian;
    x.ifund_angle = phase->current_harmonics[e]->phase[0] * kDegreesPerRadian;
    x.p = phase->powers[e].active_power[0];
  }
  s.vzero = src->voltage_zero_sequence;
  s.vpos = src->voltage_positive_sequence;
  s.vneg = src->voltage_negative_sequence;
  s.izero = src->current_zero_sequence;
  s.ipos = src->current_positive_sequence;
  s.ineg = src->current_negative_sequence;
  s.vpos_angle = src->voltage_positive_angle;
  s.ipos_angle = src->current_positive_angle;
  s.vneg_angle = src->voltage_negative_angle;
  s.ineg_angle = src->current_negative_angle;
  s.vzero_angle = src->voltage_zero_angle;
  s.izero_angle = src->current_zero_angle;
  s.p = src->total_active_power[0];
  s.frequency = src->frequency;
  // A point without an owner leaves the previous cycles_per_window in place.
  if (src->owner != nullptr) s.cycles_per_window = src->owner->cycles_per_window;
}

// Splits each total into fundamental and rest by squares. With v = i = 5 and vfund = ifund = 4, vh
// = ih = 3, s = 25 and s1 = 16. Then di = dv = 12 and sh = 9, and sn = sqrt(625 - 256) = 19.2,
// which equals the root of di² + dv² + sh².
void SinglePhase(ieee1459_entry &x, double k) {
  const double theta = (x.vfund_angle - x.ifund_angle) * kRadiansPerDegree;
  x.vh = Root(Sq(x.v) - Sq(x.vfund));
  x.ih = Root(Sq(x.i) - Sq(x.ifund));
  x.s = x.v * x.i;
  x.s1 = x.vfund * x.ifund;
  x.p1 = x.s1 * std::cos(theta);
  x.q1 = x.s1 * std::sin(theta);
  x.ph = x.p - x.p1;
  x.sn = Root(Sq(x.s) - Sq(x.s1));
  x.sh = x.vh * x.ih;
  x.di = x.vfund * x.ih;
  x.dv = x.vh * x.ifund;
  x.dh = Root(Sq(x.sh) - Sq(x.ph));
  x.n = Root(Sq(x.s) - Sq(x.p));
  // The comparison is strict, so even a zero threshold keeps s1 = 0 out of the divisions; an entry
  // at or below it reports 0 for its power factors and sn_ratio.
  const bool powered = x.s1 > x.power_threshold;
  x.pf = powered ? x.p / x.s : 0.0;
  x.sn_ratio = powered ? x.sn / x.s1 : 0.0;
  x.pf1 = powered ? x.p1 / x.s1 : 0.0;
  x.thd_v = x.vfund > x.voltage_threshold ? x.vh / x.vfund * 100.0 : 0.0;
  x.thd_i = x.ifund > x.current_threshold ? x.ih / x.ifund * 100.0 : 0.0;
  // k is the window length in hours, so these are the energies of this window alone, not running
  // sums.
  x.energy_p = x.p * k;
  x.energy_n = x.n * k;
  x.energy_s = x.s * k;
}

// Effective values of the method; returns the phase multiplier m.
double EffectiveValues(ieee1459_state &s) {
  const ieee1459_entry *x = s.entry;
  switch (s.method) {
    case IEEE1459_FOUR_WIRE:
      // The factor is 1/18. For a balanced system with phase voltages of 1 and line voltages of
      // root 3, the sum is 3 * 3 + 9 = 18, which gives ve = 1, the phase voltage.
      s.ve = Root((3.0 * (Sq(x[0].v) + Sq(x[1].v) + Sq(x[2].v)) + Sq(x[0].v_line) + Sq(x[1].v_line) + Sq(x[2].v_line)) *
                  0.05555555555555555);
      s.ve1 = Root((3.0 * (Sq(x[0].vfund) + Sq(x[1].vfund) + Sq(x[2].vfund)) + Sq(x[0].vfund_line) +
                    Sq(x[1].vfund_line) + Sq(x[2].vfund_line)) *
                   0.05555555555555555);
      // The fourth entry, the neutral, counts here, so neutral current raises ie above the phase
      // currents.
      s.ie = Root((Sq(x[0].i) + Sq(x[1].i) + Sq(x[2].i) + Sq(x[3].i)) * 0.3333333333333333);
      s.ie1 = Root((Sq(x[0].ifund) + Sq(x[1].ifund) + Sq(x[2].ifund) + Sq(x[3].ifund)) * 0.3333333333333333);
      return 3.0;
    case IEEE1459_THREE_WIRE:
      // The factor is 1/9: three line voltages of root 3 give 9 / 9 = 1, again a phase value, so m
      // = 3 fits both methods.
      s.ve = Root((Sq(x[0].v_line) + Sq(x[1].v_line) + Sq(x[2].v_line)) * 0.1111111111111111);
      s.ve1 = Root((Sq(x[0].vfund_line) + Sq(x[1].vfund_line) + Sq(x[2].vfund_line)) * 0.1111111111111111);
      s.ie = Root((Sq(x[0].i) + Sq(x[1].i) + Sq(x[2].i)) * 0.3333333333333333);
      s.ie1 = Root((Sq(x[0].ifund) + Sq(x[1].ifund) + Sq(x[2].ifund)) * 0.3333333333333333);
      // Sequence components of line voltages are root 3 times those of phase voltages. The
      // positive one leads its phase value by 30 degrees and the negative one lags by 30, hence
      // the opposite corrections.
      s.vpos *= kInverseRootThree;
      s.vneg *= kInverseRootThree;
      s.vzero *= kInverseRootThree;
      s.vpos_angle -= 30.0;
      s.vneg_angle += 30.0;
      for (uint32_t e = 0; e < 3; ++e) {
        ieee1459_entry &y = s.entry[e];
        // SinglePhase filled these from a line voltage and a line current, which do not belong to
        // one phase. Clearing must follow that call; ih stays because the loss and harmonic sums
        // still read it.
        y.p = y.n = y.s = y.s1 = y.p1 = y.pf = y.pf1 = 0.0;
      }
      return 3.0;
    case IEEE1459_SINGLE_PHASE:
      s.ve = x[0].v;
      s.ie = x[0].i;
      s.ve1 = x[0].vfund;
      s.ie1 = x[0].ifund;
      break;
    default:  // two-phase
      // Two phase voltages of 1 and a line voltage of root 3 give (6 + 3) / 9 = 1.
      s.ve = Root((3.0 * (Sq(x[0].v) + Sq(x[1].v)) + Sq(x[0].v_line)) * 0.1111111111111111);
      s.ve1 = Root((3.0 * (Sq(x[0].vfund) + Sq(x[1].vfund)) + Sq(x[0].vfund_line)) * 0.1111111111111111);
      s.ie = Root((Sq(x[0].i) + Sq(x[1].i)) * 0.5);
      s.ie1 = Root((Sq(x[0].ifund) + Sq(x[1].ifund)) * 0.5);
      break;
  }
  // Without three phases the sequence values that Gather copied have no use; clearing them also
  // makes iu 0.
  s.vzero = s.vpos = s.vneg = s.izero = s.ipos = s.ineg = 0.0;
  s.vpos_angle = s.ipos_angle = s.vneg_angle = s.ineg_angle = s.vzero_angle = s.izero_angle = 0.0;
  return s.method == IEEE1459_SINGLE_PHASE ? 1.0 : 2.0;
}

bool SequenceMethod(const ieee1459_state &s) {
  return s.method == IEEE1459_FOUR_WIRE || s.method == IEEE1459_THREE_WIRE;
}

// Active and reactive power of one sequence: m v i cos, m v i sin, and their apparent power.
void SequencePower(double m, double v, double i, double v_angle, double i_angle, double &p, double &q,
                   double &apparent) {
  // Reactive power is positive when the voltage angle is ahead of the current angle.
  const double theta = (v_angle - i_angle) * kRadiansPerDegree;
  p = m * v * i * std::cos(theta);
  q = m * v * i * std::sin(theta);
  apparent = Root(Sq(p) + Sq(q));
}

// With sequence values, p1 is the sum of the zero, positive and negative sequence powers.
// Otherwise the entries' fundamental powers are added and stand in for the positive sequence.
// Losses reads ipos_active and ipos_reactive, so this must run first.
void FundamentalPowers(ieee1459_state &s, double m) {
  if (SequenceMethod(s)) {
    const double theta = (s.vpos_angle - s.ipos_angle) * kRadiansPerDegree;
    s.ipos_active = s.ipos * std::cos(theta);
    s.ipos_reactive = s.ipos * std::sin(theta);
    s.p1pos = m * s.vpos * s.ipos_active;
    s.q1pos = m * s.vpos * s.ipos_reactive;
    s.s1pos = Root(Sq(s.p1pos) + Sq(s.q1pos));
    SequencePower(m, s.vneg, s.ineg, s.vneg_angle, s.ineg_angle, s.pneg, s.qneg, s.sneg);
    SequencePower(m, s.vzero, s.izero, s.vzero_angle, s.izero_angle, s.pzero, s.qzero, s.szero);
    s.p1 = s.pzero + s.p1pos + s.pneg;
    return;
  }
  const ieee1459_entry *x = s.entry;
  s.p1pos = x[0].p1 + x[1].p1;
  s.q1pos = x[0].q1 + x[1].q1;
  s.s1pos = x[0].s1 + x[1].s1;
  s.p1 = s.p1pos;
  s.pneg = s.qneg = s.sneg = s.pzero = s.qzero = s.szero = 0.0;
  s.ipos_active = s.ipos_reactive = 0.0;
}

// Replaces the system values that ThreePhase formed from effective values with plain sums over the
// first m entries. It runs before the energies and ratios so that these use the sums.
void EntrySums(ieee1459_state &s, uint32_t m) {
  s.se = s.se1 = s.n = s.sen = s.dei = s.dev = s.seh = 0.0;
  for (uint32_t e = 0; e < m; ++e) {
    const ieee1459_entry &x = s.entry[e];
    s.se += x.s;
    s.se1 += x.s1;
    s.n += x.n;
    s.sen += x.sn;
    s.dei += x.di;
    s.dev += x.dv;
    s.seh += x.sh;
  }
}

void Losses(ieee1459_state &s, double m) {
  const double r = s.resistance;
  const ieee1459_entry *x = s.entry;
  if (SequenceMethod(s)) {
    s.loss_active = r * m * Sq(s.ipos_active);
    s.loss_reactive = r * m * Sq(s.ipos_reactive);
    s.loss_unbalance = r * m * Sq(s.iu);
  } else {
    double active = 0.0, reactive = 0.0;
    for (uint32_t e = 0; e < static_cast<uint32_t>(m); ++e) {
      if (x[e].vfund == 0.0)  // no fundamental voltage: no fundamental current to lose in R
        continue;
      active += Sq(x[e].p1 / x[e].vfund);
      reactive += Sq(x[e].q1 / x[e].vfund);
    }
    s.loss_active = r * active;
    s.loss_reactive = r * reactive;
  }
  s.loss_total = r * m * Sq(s.ie);
  s.loss_harmonic = r * (Sq(x[0].ih) + Sq(x[1].ih) + Sq(x[2].ih));
  s.loss_neutral = r * Sq(x[3].i);
}

void ThreePhase(ieee1459_state &s) {
  // Window length in hours: 10 cycles at 50 Hz last 0.2 s, or about 0.0000556 h. Below 1 Hz the
  // frequency is taken as absent and the energies become 0.
  const double k = s.frequency >= 1.0 ? s.cycles_per_window / s.frequency * kHoursPerSecond : 0.0;
  // Must come before EffectiveValues, which clears some of these results in the three-wire method.
  for (ieee1459_entry &x : s.entry) SinglePhase(x, k);
  const double m = EffectiveValues(s);
  s.se = m * s.ve * s.ie;
  s.se1 = m * s.ve1 * s.ie1;
  s.veh = Root(Sq(s.ve) - Sq(s.ve1));
  s.ieh = Root(Sq(s.ie) - Sq(s.ie1));
  s.sen = Root(Sq(s.se) - Sq(s.se1));
  s.dei = m * s.ve1 * s.ieh;
  s.dev = m * s.veh * s.ie1;
  s.seh = m * s.veh * s.ieh;
  FundamentalPowers(s, m);
  const ieee1459_entry *x = s.entry;
  s.ph = s.p - s.p1;
  s.deh = Root(Sq(s.seh) - Sq(s.ph));
  s.ih_total = Root(Sq(x[0].ih) + Sq(x[1].ih) + Sq(x[2].ih));
  s.n = Root(Sq(s.se) - Sq(s.p));
  // Losses needs iu for the unbalance part, so it is set before that call.
  s.iu = Root(Sq(s.izero) + Sq(s.ineg));
  if (!SequenceMethod(s)) EntrySums(s, static_cast<uint32_t>(m));
  Losses(s, m);
  s.energy_p = s.p * k;
  s.energy_n = s.n * k;
  s.energy_se = s.se * k;
  const double t = s.power_threshold;
  s.pf1pos = s.s1pos > t ? s.p1pos / s.s1pos : 0.0;
  s.pf = s.se > t ? s.p / s.se : 0.0;
  s.su1 = Root(Sq(s.se1) - Sq(s.s1pos));
  // The system ratios are percentages, whereas sn_ratio of an entry is a plain quotient.
  s.sen_ratio = s.se1 > t ? s.sen / s.se1 * 100.0 : 0.0;
  s.su1_ratio = s.s1pos > t ? s.su1 / s.s1pos * 100.0 : 0.0;
  s.thd_ve = s.ve1 > s.voltage_threshold ? s.veh / s.ve1 * 100.0 : 0.0;
  s.thd_ie = s.ie1 > s.current_threshold ? s.ieh / s.ie1 * 100.0 : 0.0;
}

// Uses no samples: the inputs are results of the two points, which must already hold this window's
// values. The cast relies on base being the first member. With a point missing, the state stays as
// it was and the call still succeeds.
int Compute(calculator *calc, const int16_t *, const int16_t *, const int16_t *, const int16_t *, const int16_t *,
            const int16_t *, const int16_t *, const int16_t *, uint32_t) {
  auto *c = reinterpret_cast<ieee1459_power_calculator *>(calc);
  if (c->phase_point == nullptr || c->line_point == nullptr || c->state.method > IEEE1459_TWO_PHASE) return CALVEX_OK;
  Gather(c);
  ThreePhase(c->state);
  return CALVEX_OK;
}

// Types above 8 keep the current method, and no type selects the two-phase one.
int Wiring(calculator *calc, uint32_t type) {
  auto *c = reinterpret_cast<ieee1459_power_calculator *>(calc);
  if (type <= 2) c->state.method = IEEE1459_SINGLE_PHASE;
  else if (type <= 5) c->state.method = IEEE1459_THREE_WIRE;
  else if (type <= 8) c->state.method = IEEE1459_FOUR_WIRE;
  return CALVEX_OK;
}

}  // namespace

extern "C" {

void ieee1459_power_calculator_init(ieee1459_power_calculator *c) {
  if (c == nullptr) return;
  calculator_init(&c->base);
  // Zero thresholds and resistance hold until the caller sets them, so all losses are 0 at first.
  std::memset(&c->state, 0, sizeof c->state);
  c->base.compute = Compute;
  c->base.wiring = Wiring;
  c->base.name = "IEEE1459";
  c->base.order = kOrder;
  c->phase_point = nullptr;
  c->line_point = nullptr;
}

void ieee1459_power_calculator_destroy(ieee1459_power_calculator *c) {
  if (c == nullptr) return;
  calculator_destroy(&c->base);
  // The points are borrowed, so they are only forgotten here, not destroyed.
  c->phase_point = nullptr;
  c->line_point = nullptr;
}

}  // extern "C"
