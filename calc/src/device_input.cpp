// One measurement window of a device context: the steps in their fixed order.
#include <cmath>

#include "calvex.h"
#include "channel_fft.h"
#include "k_factor.h"
#include "pq_context_internal.h"
#include "window_steps.h"

namespace {

constexpr uint32_t kPhaseDecimals = 3;

// r.m.s. meters and, when switched on, half-cycle meter and spectrum of every channel of one kind.
void ChannelSteps(const int16_t *samples, uint32_t n, uint32_t channels, rms_meter *window, rms_meter *half,
                  channel_fft *fft, harmonic_analyzer *analyzer, uint32_t half_enabled, uint32_t fft_enabled) {
  for (uint32_t ch = 0; ch < channels; ++ch) {
    const int16_t *x = samples + static_cast<size_t>(ch) * n;
    rms_meter_input(&window[ch], x, n);
    if (half_enabled != 0) rms_meter_input_half(&half[ch], x, n);
    if (fft_enabled != 0) {
      calvex::channel_fft_input(&fft[ch], x);
      harmonic_analyzer_compute(&fft[ch], &analyzer[ch]);
    }
  }
}

void DisplacementStep(pq_context *pq) {
  for (uint32_t e = 0; e < CALVEX_ENTRY_COUNT; ++e) {
    const float angle = pq->voltage_harmonics[e]->phase[0] - pq->current_harmonics[e]->phase[0];
    pq->displacement_factor[e] = static_cast<float>(std::cos(static_cast<double>(angle)));
  }
}

void KFactorStep(pq_context *pq) {
  for (uint32_t e = 0; e < CALVEX_ENTRY_COUNT; ++e) {
    const harmonic_analyzer *a = pq->current_harmonics[e];
    pq->k_factor[e] = calvex::k_factor(a->harmonic, a->harmonic_count, pq->current_rms[e]->rms[0]);
  }
}

void PhaseStep(harmonic_analyzer *analyzers, uint32_t channels, float reference) {
  for (uint32_t ch = 0; ch < channels; ++ch) {
    harmonic_phase_relative(&analyzers[ch], reference);
    harmonic_phase_degrees(&analyzers[ch]);
    harmonic_phase_round_wrap(&analyzers[ch], kPhaseDecimals);
  }
}

}  // namespace

extern "C" {

int device_context_input(device_context *d, int16_t *v, uint32_t voltage_count, int16_t *i, uint32_t current_count) {
  if (d == nullptr || d->voltage_fft == nullptr || v == nullptr || (i == nullptr && d->current_channel_count != 0))
    return CALVEX_EINVAL;
  const uint32_t n = calvex::window_length(d);
  if (voltage_count / n < d->voltage_channel_count || current_count / n < d->current_channel_count)
    return CALVEX_EINVAL;

  if (d->preprocessors != nullptr) preproccess_run(d->preprocessors, v, voltage_count, i, current_count);

  ChannelSteps(v, n, d->voltage_channel_count, d->voltage_rms, d->voltage_half_rms, d->voltage_fft,
               d->voltage_harmonics, d->voltage_half_rms_enabled, d->voltage_fft_enabled);
  ChannelSteps(i, n, d->current_channel_count, d->current_rms, d->current_half_rms, d->current_fft,
               d->current_harmonics, d->current_half_rms_enabled, d->current_fft_enabled);

  for (uint32_t k = 0; k < d->pq_count; ++k) {
    pq_context *pq = &d->pq_contexts[k];
    pq_context_power_step(pq, &d->definitions[k], v, i, n);
    calvex::pq_context_symmetrical_step(d, pq);
    if (d->displacement_factor_enabled != 0) DisplacementStep(pq);
    if (d->k_factor_enabled != 0) KFactorStep(pq);
  }
  for (uint32_t k = 0; k < d->pq_count; ++k)
    calvex::pq_context_run_calculators(&d->pq_contexts[k], &d->definitions[k], v, i, n);

  int result = CALVEX_WINDOW_DONE;
  if (d->voltage_change_enabled != 0)
    for (uint32_t ch = 0; ch < d->voltage_channel_count; ++ch)
      result |= calvex::voltage_change_channel_step(&d->voltage_change[ch], d->voltage_half_rms[ch].rms,
                                                    d->voltage_half_rms[ch].value_count);
  if (d->flicker_enabled != 0)
    for (uint32_t ch = 0; ch < d->voltage_channel_count; ++ch)
      calvex::flicker_channel_step(&d->flicker[ch], v + static_cast<size_t>(ch) * n, n);

  const float reference = d->voltage_harmonics[0].phase[0];
  if (d->phase_enabled != 0) {
    PhaseStep(d->voltage_harmonics, d->voltage_channel_count, reference);
    PhaseStep(d->current_harmonics, d->current_channel_count, reference);
  }
  return result;
}

int device_context_input_ex(device_context *d, int16_t *v, uint32_t voltage_count, int16_t *i, uint32_t current_count,
                            float frequency) {
  if (d == nullptr) return CALVEX_EINVAL;
  for (uint32_t k = 0; k < d->pq_count; ++k) d->pq_contexts[k].frequency = frequency;
  return device_context_input(d, v, voltage_count, i, current_count);
}

}  // extern "C"
