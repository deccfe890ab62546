// Rapid voltage change meter of one voltage channel, fed with half-cycle r.m.s. values.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "calvex.h"
#include "window_steps.h"

namespace {

constexpr double kBand = 0.002;       // steady band, per unit
constexpr float kOverLimit = 0.033f;  // per unit beyond which half cycles count towards Tmax
constexpr float kPercent = 100.0f;
constexpr float kSecondsPerHalfCycle = 0.01f;
constexpr int32_t kStateFilling = 0;
constexpr int32_t kStateSeeking = 1;
constexpr int32_t kStateRunning = 2;

bool InBand(float value, float centre) {
  const double v = value, x = centre;
  return x - kBand <= v && v <= x + kBand;
}

void EnterSteady(voltage_change_meter *m, float un, float mean_pu, float mean) {
  m->run = 0;
  m->steady = 1;
  m->reference = un;
  m->steady_mean_pu = mean_pu;
  m->steady_mean = mean;
}

void Seek(voltage_change_meter *m, float un, float mean_pu, float mean) {
  if (!InBand(un, m->reference)) {
    m->run = 0;
    m->reference = un;
    return;
  }
  if (++m->run < m->steady_count) return;
  if (std::fabs(mean_pu - un) > std::fabs(m->dmax)) m->dmax = mean_pu - un;
  m->state = kStateRunning;
  EnterSteady(m, un, mean_pu, mean);
  m->over_count = 0.0f;
}

void Steady(voltage_change_meter *m, float un) {
  if (!InBand(un, m->steady_mean_pu)) {
    m->dmax = m->reference - un;
    m->steady = 0;
    m->run = 0;
    m->dmax_max = std::max(m->dmax_max, std::fabs(m->reference - un));
    m->last_level = un;
  } else if (++m->run >= m->end_count) {
    m->dc = 0.0f;
    m->dmax = 0.0f;
    m->run = 0;
  }
  m->over_count = 0.0f;
}

void Changing(voltage_change_meter *m, float un, float mean_pu, float mean) {
  const float step = un - m->reference;
  if (step > kOverLimit || step < -kOverLimit) m->over_count += 1.0f;
  if (!InBand(un, m->last_level)) {
    const float d = std::fabs(m->reference - un);
    m->run = 0;
    if (d > std::fabs(m->dmax)) m->dmax = m->reference - un;
    m->dmax_max = std::max(m->dmax_max, d);
    m->last_level = un;
    return;
  }
  if (++m->run < m->steady_count) return;
  m->dc = m->reference - m->last_level;
  EnterSteady(m, un, mean_pu, mean);
  m->event_count += 1;
  m->dc_max = std::max(m->dc_max, std::fabs(m->dc));
}

}  // namespace

extern "C" {

void voltage_change_meter_init(voltage_change_meter *m, int32_t n, float nominal) {
  if (m == nullptr) return;
  std::memset(m, 0, sizeof *m);
  m->window_len = std::clamp(n, 1, CALVEX_VOLTAGE_CHANGE_RING);
  for (int32_t k = 0; k < m->window_len; ++k) m->window[k] = nominal;
  m->window_sum = static_cast<double>(m->window_len) * nominal;
  m->nominal = nominal;
  m->steady_count = n;
  m->end_count = n;
}

void voltage_change_meter_set_nominal(voltage_change_meter *m, float nominal) {
  // The caller sets the nominal voltage before every window: only a new value restarts the meter.
  if (m == nullptr || nominal == m->nominal) return;
  voltage_change_meter_init(m, m->steady_count, nominal);
}

void voltage_change_meter_input(voltage_change_meter *m, float u) {
  if (m == nullptr || m->window_len <= 0) return;
  m->window_sum -= m->window[m->position];
  m->window[m->position] = u;
  m->window_sum += u;
  if (++m->position == m->window_len) m->position = 0;
  const float mean = static_cast<float>(m->window_sum / m->window_len);
  const float inverse = 1.0f / m->nominal;
  const float un = u * inverse;
  const float mean_pu = mean * inverse;
  switch (m->state) {
    case kStateFilling:
      if (m->position == 0) {
        m->state = kStateSeeking;
        m->reference = un;
      } else {
        m->dc = m->dmax = m->dc_max = m->dmax_max = 0.0f;
      }
      break;
    case kStateSeeking: Seek(m, un, mean_pu, mean); break;
    default:
      if (m->steady != 0) Steady(m, un);
      else Changing(m, un, mean_pu, mean);
      break;
  }
}

void voltage_change_meter_input_array(voltage_change_meter *m, const float *values, int32_t count) {
  if (values == nullptr) return;
  for (int32_t k = 0; k < count; ++k) voltage_change_meter_input(m, values[k]);
}

float voltage_change_meter_dc(const voltage_change_meter *m) { return m != nullptr ? m->dc * kPercent : 0.0f; }

float voltage_change_meter_dmax(const voltage_change_meter *m) { return m != nullptr ? m->dmax * kPercent : 0.0f; }

float voltage_change_meter_tmax(const voltage_change_meter *m) {
  return m != nullptr ? m->over_count * kSecondsPerHalfCycle : 0.0f;
}

int32_t voltage_change_meter_take_events(voltage_change_meter *m) {
  if (m == nullptr) return 0;
  const int32_t events = m->event_count;
  m->event_count = 0;
  return events;
}

}  // extern "C"

namespace calvex {

int voltage_change_channel_setup(voltage_change_channel *channel, uint32_t half_cycles_per_second, float nominal) {
  channel->meter = static_cast<voltage_change_meter *>(std::calloc(1, sizeof(voltage_change_meter)));
  if (channel->meter == nullptr) return CALVEX_EINVAL;
  voltage_change_meter_init(channel->meter, static_cast<int32_t>(half_cycles_per_second), nominal);
  return CALVEX_OK;
}

void voltage_change_channel_release(voltage_change_channel *channel) {
  std::free(channel->meter);
  std::memset(channel, 0, sizeof *channel);
}

void voltage_change_channel_set_nominal(voltage_change_channel *channel, float nominal) {
  voltage_change_meter_set_nominal(channel->meter, nominal);
}

int voltage_change_channel_step(voltage_change_channel *channel, const float *values, uint32_t count) {
  voltage_change_meter *m = channel->meter;
  voltage_change_meter_input_array(m, values, static_cast<int32_t>(count));
  channel->dc = voltage_change_meter_dc(m);
  channel->dmax = voltage_change_meter_dmax(m);
  channel->tmax = voltage_change_meter_tmax(m);
  channel->events = static_cast<uint32_t>(voltage_change_meter_take_events(m));
  return CALVEX_VOLTAGE_CHANGE_STEP;
}

}  // namespace calvex
