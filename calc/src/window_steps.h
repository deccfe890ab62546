// Window steps and per-channel objects of the flicker, rapid-voltage-change, power and
// symmetrical-component measurements, in the set-up and window order of the device context.
#pragma once

#include "calvex.h"

namespace calvex {

enum class FlickerClose { PltAfterTwelve, Plt, PltPeek };

int flicker_channel_setup(flicker_channel *channel, rms_meter *window_meter, voltage_change_channel *voltage_change,
                          float sample_rate);
void flicker_channel_release(flicker_channel *channel);
void flicker_channel_set_scale(flicker_channel *channel, float scale);
void flicker_channel_select_lamp(flicker_channel *channel, int32_t lamp, int32_t frequency);
void flicker_channel_reset(flicker_channel *channel);
// Closes the short-term interval: Pst, and Plt as `close` says.
void flicker_channel_close(flicker_channel *channel, FlickerClose close);
// Flicker step of one window: the channel's window r.m.s., then its n samples.
void flicker_channel_step(flicker_channel *channel, const int16_t *samples, uint32_t n);

// half_cycles_per_second: twice the nominal frequency; nominal in volts.
int voltage_change_channel_setup(voltage_change_channel *channel, uint32_t half_cycles_per_second, float nominal);
void voltage_change_channel_release(voltage_change_channel *channel);
void voltage_change_channel_set_nominal(voltage_change_channel *channel, float nominal);
// Voltage-change step over the half-cycle values of one window; returns CALVEX_VOLTAGE_CHANGE_STEP.
int voltage_change_channel_step(voltage_change_channel *channel, const float *values, uint32_t count);

// phase_power objects of the four entries, bound to the entries' analysers and window meters.
int pq_context_powers_init(pq_context *pq);
void pq_context_powers_release(pq_context *pq);
// Symmetrical components and unbalance of the fundamentals of entries 0..2.
void pq_context_symmetrical_step(const device_context *context, pq_context *pq);

}  // namespace calvex
