// Device context: set-up from a configuration, teardown, setters, look-ups and preprocessor chain.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "calvex.h"
#include "channel_fft.h"
#include "harmonic_analyzer_internal.h"
#include "pq_context_internal.h"
#include "window_steps.h"

namespace {

constexpr float kMaxSampleRate = 10.0e6f;
constexpr int32_t kDefaultLamp = 230;
constexpr float kDefaultNominalVoltage = 230.0f;

uint32_t CountDefinitions(const pq_context_definition *table) {
  uint32_t n = 0;
  while (table[n].voltage_map[0] != CALVEX_DEFINITION_END) ++n;
  return n;
}

bool MapsFit(const pq_context_definition *table, uint32_t count, const device_context_config *c) {
  for (uint32_t k = 0; k < count; ++k)
    for (uint32_t e = 0; e < CALVEX_ENTRY_COUNT; ++e)
      if (table[k].voltage_map[e] >= c->voltage_channel_count || table[k].current_map[e] >= c->current_channel_count)
        return false;
  return true;
}

bool ConfigValid(const device_context_config *c) {
  if (c == nullptr || c->definitions == nullptr || c->voltage_channel_count == 0 ||
      c->voltage_channel_count > CALVEX_MAX_CHANNELS || c->current_channel_count > CALVEX_MAX_CHANNELS)
    return false;
  if (!(c->sample_rate >= 1.0f && c->sample_rate <= kMaxSampleRate)) return false;
  const uint32_t rate = static_cast<uint32_t>(c->sample_rate);
  if (c->nominal_frequency == 0 || c->nominal_frequency > rate / 2) return false;
  const uint32_t cycles = c->nominal_frequency * 200 / 1000;
  const uint32_t half_cycle = rate / (2 * c->nominal_frequency);
  // Exactly the nominal cycles in 200 ms (the preprocessors work on that length), so that the
  // fundamental lies on a bin of its own: bin `cycles`.
  if (cycles == 0 || half_cycle == 0 ||
      static_cast<double>(c->window_size) * c->nominal_frequency != static_cast<double>(c->sample_rate) * cycles)
    return false;
  if ((half_cycle - 1 + static_cast<uint64_t>(c->window_size)) / half_cycle > CALVEX_RMS_MAX_VALUES) return false;
  const float resolution = c->sample_rate / static_cast<float>(c->window_size);
  const uint32_t fundamental_bin = calvex::fundamental_bin(c);
  if (c->harmonic_count == 0 || c->harmonic_subgroup_count == 0 ||
      !calvex::harmonic_analysis_fits(c->window_size, resolution, fundamental_bin, c->harmonic_count,
                                      c->harmonic_subgroup_count, c->interharmonic_count, c->band_count))
    return false;
  return MapsFit(c->definitions, CountDefinitions(c->definitions), c);
}

template <typename T>
bool Allocate(T **array, uint32_t n) {
  *array = static_cast<T *>(std::calloc(n, sizeof(T)));
  return *array != nullptr || n == 0;
}

// Transform, analyser and both r.m.s. meters of one channel.
bool SetUpChannel(const device_context_config *c, channel_fft *fft, harmonic_analyzer *analyzer, rms_meter *window,
                  rms_meter *half) {
  if (calvex::channel_fft_setup(fft, c) != CALVEX_OK || harmonic_analyzer_init(analyzer, c) != CALVEX_OK) return false;
  rms_meter_init(window);
  rms_meter_init(half);
  rms_meter_set_points(window, c->window_size);
  rms_meter_set_points(half, static_cast<uint32_t>(c->sample_rate) / (2 * c->nominal_frequency));
  return true;
}

bool Build(device_context *d, const device_context_config *c) {
  const uint32_t nv = d->voltage_channel_count;
  const uint32_t ni = d->current_channel_count;
  if (!Allocate(&d->voltage_fft, nv) || !Allocate(&d->current_fft, ni) || !Allocate(&d->voltage_harmonics, nv) ||
      !Allocate(&d->current_harmonics, ni) || !Allocate(&d->voltage_rms, nv) || !Allocate(&d->current_rms, ni) ||
      !Allocate(&d->voltage_half_rms, nv) || !Allocate(&d->current_half_rms, ni) || !Allocate(&d->flicker, nv) ||
      !Allocate(&d->voltage_change, nv))
    return false;
  for (uint32_t ch = 0; ch < nv; ++ch) {
    if (!SetUpChannel(c, &d->voltage_fft[ch], &d->voltage_harmonics[ch], &d->voltage_rms[ch],
                      &d->voltage_half_rms[ch]) ||
        calvex::flicker_channel_setup(&d->flicker[ch], &d->voltage_rms[ch], &d->voltage_change[ch], c->sample_rate) !=
            CALVEX_OK)
      return false;
    calvex::flicker_channel_select_lamp(&d->flicker[ch], kDefaultLamp, static_cast<int32_t>(d->nominal_frequency));
    if (calvex::voltage_change_channel_setup(&d->voltage_change[ch], 2 * d->nominal_frequency,
                                             kDefaultNominalVoltage) != CALVEX_OK)
      return false;
  }
  for (uint32_t ch = 0; ch < ni; ++ch)
    if (!SetUpChannel(c, &d->current_fft[ch], &d->current_harmonics[ch], &d->current_rms[ch], &d->current_half_rms[ch]))
      return false;

  if (!Allocate(&d->pq_contexts, d->pq_count)) return false;
  for (uint32_t k = 0; k < d->pq_count; ++k) {
    pq_context *pq = &d->pq_contexts[k];
    calvex::pq_context_setup(pq);
    pq->sample_rate = c->sample_rate;
    if (calvex::pq_context_bind(pq, d, &c->definitions[k]) != CALVEX_OK) return false;
    for (uint32_t e = 0; e < CALVEX_ENTRY_COUNT; ++e) {
      harmonic_analyzer_link_rms(pq->voltage_harmonics[e], pq->voltage_rms[e]);
      harmonic_analyzer_link_rms(pq->current_harmonics[e], pq->current_rms[e]);
    }
  }
  for (uint32_t ch = 0; ch < nv; ++ch) device_context_set_voltage_scale(d, ch, c->voltage_scale);
  for (uint32_t ch = 0; ch < ni; ++ch) device_context_set_current_scale(d, ch, c->current_scale);
  return true;
}

void DetachChain(device_context *d) {
  for (preprocessor_node *node = d->preprocessors; node != nullptr; node = node->next) node->owner = nullptr;
  d->preprocessors = nullptr;
}

template <typename T>
void Release(T **array) {
  std::free(*array);
  *array = nullptr;
}

void ReleaseChannel(channel_fft *fft, harmonic_analyzer *analyzer, rms_meter *window, rms_meter *half) {
  calvex::channel_fft_destroy(fft);
  harmonic_analyzer_destroy(analyzer);
  rms_meter_destroy(window);
  rms_meter_destroy(half);
}

// First entry of the definition that maps the channel, or CALVEX_ENTRY_COUNT.
uint32_t EntryOf(const uint32_t *map, uint32_t channel) {
  uint32_t e = 0;
  while (e < CALVEX_ENTRY_COUNT && map[e] != channel) ++e;
  return e;
}

int CloseFlicker(device_context *d, calvex::FlickerClose close) {
  if (d == nullptr) return CALVEX_EINVAL;
  for (uint32_t ch = 0; ch < d->voltage_channel_count; ++ch) calvex::flicker_channel_close(&d->flicker[ch], close);
  return CALVEX_OK;
}

}  // namespace

extern "C" {

const char *calvex_strerror(int code) {
  switch (code) {
    case CALVEX_OK: return "success";
    case CALVEX_EINVAL: return "invalid argument, configuration or table state, or allocation failure";
    case CALVEX_EEXIST: return "entry already present";
    default: return "unknown result";
  }
}

int device_context_init(device_context *d, const device_context_config *c) {
  if (d == nullptr) return CALVEX_EINVAL;
  std::memset(d, 0, sizeof *d);
  if (!ConfigValid(c)) return CALVEX_EINVAL;
  d->device_name = c->device_name;
  d->definitions = c->definitions;
  d->voltage_channel_count = c->voltage_channel_count;
  d->current_channel_count = c->current_channel_count;
  d->pq_count = CountDefinitions(c->definitions);
  d->nominal_frequency = c->nominal_frequency;
  d->cycles_per_window = c->nominal_frequency * 200 / 1000;
  d->samples_per_cycle = static_cast<uint32_t>(c->sample_rate) / c->nominal_frequency;
  if (!Build(d, c)) {
    device_context_destroy(d);
    std::memset(d, 0, sizeof *d);
    return CALVEX_EINVAL;
  }
  uint32_t *switches[] = {&d->flicker_enabled,
                          &d->voltage_change_enabled,
                          &d->phase_enabled,
                          &d->k_factor_enabled,
                          &d->displacement_factor_enabled,
                          &d->voltage_fft_enabled,
                          &d->current_fft_enabled,
                          &d->voltage_half_rms_enabled,
                          &d->current_half_rms_enabled,
                          &d->voltage_symmetrical_enabled,
                          &d->current_symmetrical_enabled};
  for (uint32_t *s : switches) *s = 1;
  return CALVEX_OK;
}

int device_context_destroy(device_context *d) {
  if (d == nullptr) return CALVEX_EINVAL;
  for (uint32_t ch = 0; ch < d->voltage_channel_count && d->voltage_fft != nullptr; ++ch) {
    ReleaseChannel(&d->voltage_fft[ch], &d->voltage_harmonics[ch], &d->voltage_rms[ch], &d->voltage_half_rms[ch]);
    calvex::flicker_channel_release(&d->flicker[ch]);
    calvex::voltage_change_channel_release(&d->voltage_change[ch]);
  }
  for (uint32_t ch = 0; ch < d->current_channel_count && d->current_fft != nullptr; ++ch)
    ReleaseChannel(&d->current_fft[ch], &d->current_harmonics[ch], &d->current_rms[ch], &d->current_half_rms[ch]);
  for (uint32_t k = 0; k < d->pq_count && d->pq_contexts != nullptr; ++k)
    calvex::pq_context_release(&d->pq_contexts[k]);
  Release(&d->pq_contexts);
  Release(&d->voltage_fft);
  Release(&d->current_fft);
  Release(&d->voltage_harmonics);
  Release(&d->current_harmonics);
  Release(&d->voltage_rms);
  Release(&d->current_rms);
  Release(&d->voltage_half_rms);
  Release(&d->current_half_rms);
  Release(&d->flicker);
  Release(&d->voltage_change);
  return CALVEX_OK;
}

int device_context_set_voltage_scale(device_context *d, uint32_t channel, float scale) {
  if (d == nullptr || channel >= d->voltage_channel_count) return CALVEX_EINVAL;
  rms_meter_set_scale(&d->voltage_rms[channel], scale);
  rms_meter_set_scale(&d->voltage_half_rms[channel], scale);
  d->voltage_fft[channel].scale = scale;
  calvex::flicker_channel_set_scale(&d->flicker[channel], scale);
  for (uint32_t k = 0; k < d->pq_count; ++k) {
    const uint32_t e = EntryOf(d->definitions[k].voltage_map, channel);
    if (e < CALVEX_ENTRY_COUNT) calvex::pq_context_notify_voltage_scale(&d->pq_contexts[k], e, scale);
  }
  return CALVEX_OK;
}

int device_context_set_current_scale(device_context *d, uint32_t channel, float scale) {
  if (d == nullptr || channel >= d->current_channel_count) return CALVEX_EINVAL;
  rms_meter_set_scale(&d->current_rms[channel], scale);
  rms_meter_set_scale(&d->current_half_rms[channel], scale);
  d->current_fft[channel].scale = scale;
  for (uint32_t k = 0; k < d->pq_count; ++k) {
    const uint32_t e = EntryOf(d->definitions[k].current_map, channel);
    if (e < CALVEX_ENTRY_COUNT) calvex::pq_context_notify_current_scale(&d->pq_contexts[k], e, scale);
  }
  return CALVEX_OK;
}

int device_context_set_nominal_voltage(device_context *d, float volts) {
  if (d == nullptr || d->voltage_change == nullptr) return CALVEX_EINVAL;
  for (uint32_t ch = 0; ch < d->voltage_channel_count; ++ch)
    calvex::voltage_change_channel_set_nominal(&d->voltage_change[ch], volts);
  return CALVEX_OK;
}

int device_context_set_rms_points(device_context *d, uint32_t points) {
  if (d == nullptr || d->voltage_fft == nullptr || points == 0) return CALVEX_EINVAL;
  // A window must not complete more blocks than a meter holds.
  const uint64_t n = d->voltage_fft[0].length;
  if ((points - 1 + n) / points > CALVEX_RMS_MAX_VALUES) return CALVEX_EINVAL;
  for (uint32_t ch = 0; ch < d->voltage_channel_count; ++ch) {
    rms_meter_set_points(&d->voltage_rms[ch], points);
    rms_meter_reset(&d->voltage_rms[ch]);
  }
  for (uint32_t ch = 0; ch < d->current_channel_count; ++ch) {
    rms_meter_set_points(&d->current_rms[ch], points);
    rms_meter_reset(&d->current_rms[ch]);
  }
  return CALVEX_OK;
}

int device_context_flicker_select_lamp(device_context *d, int32_t lamp, int32_t frequency) {
  if (d == nullptr) return CALVEX_EINVAL;
  for (uint32_t ch = 0; ch < d->voltage_channel_count; ++ch)
    calvex::flicker_channel_select_lamp(&d->flicker[ch], lamp, frequency);
  return CALVEX_OK;
}

int device_context_flicker_done(device_context *d) { return CloseFlicker(d, calvex::FlickerClose::PltAfterTwelve); }

int device_context_flicker_done_ex(device_context *d, int32_t flag) {
  return CloseFlicker(d, flag != 0 ? calvex::FlickerClose::Plt : calvex::FlickerClose::PltPeek);
}

pq_context *device_context_get_pq_by_index(device_context *d, uint32_t index) {
  if (d == nullptr || index >= d->pq_count) return nullptr;
  return &d->pq_contexts[index];
}

pq_context *device_context_get_pq_by_name(device_context *d, const char *name) {
  if (d == nullptr || name == nullptr) return nullptr;
  for (uint32_t k = 0; k < d->pq_count; ++k) {
    const char *own = d->pq_contexts[k].name;
    if (own != nullptr && std::strcmp(own, name) == 0) return &d->pq_contexts[k];
  }
  return nullptr;
}

int device_context_pq_reset(pq_context *pq) {
  if (pq == nullptr || pq->owner == nullptr) return CALVEX_EINVAL;
  for (uint32_t e = 0; e < CALVEX_ENTRY_COUNT; ++e) {
    rms_meter_reset(pq->voltage_rms[e]);
    rms_meter_reset(pq->voltage_half_rms[e]);
    rms_meter_reset(pq->current_rms[e]);
    rms_meter_reset(pq->current_half_rms[e]);
    calvex::flicker_channel_reset(pq->flicker[e]);
  }
  for (uint32_t k = 0; k < pq->calculator_count; ++k)
    if (pq->calculators[k]->reset != nullptr) pq->calculators[k]->reset(pq->calculators[k]);
  return CALVEX_OK;
}

int device_context_pq_reset_by_name(device_context *d, const char *name) {
  return device_context_pq_reset(device_context_get_pq_by_name(d, name));
}

int device_context_add_preproccessor(device_context *d, preprocessor_node *first) {
  if (d == nullptr || first == nullptr) return CALVEX_EINVAL;
  DetachChain(d);
  d->preprocessors = first;
  for (preprocessor_node *node = first; node != nullptr; node = node->next) node->owner = d;
  return CALVEX_OK;
}

int device_context_del_preproccessor(device_context *d) {
  if (d == nullptr) return CALVEX_EINVAL;
  DetachChain(d);
  return CALVEX_OK;
}

}  // extern "C"
