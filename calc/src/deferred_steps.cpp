// Placeholders of the flicker, rapid-voltage-change, power and symmetrical-component steps: they
// hold the steps' places in the window order and change no result.
#include "window_steps.h"

namespace calvex {

int flicker_channel_setup(flicker_channel *, rms_meter *, voltage_change_channel *, float)
{
    return CALVEX_OK;
}

void flicker_channel_release(flicker_channel *) {}
void flicker_channel_set_scale(flicker_channel *, float) {}
void flicker_channel_select_lamp(flicker_channel *, int32_t, int32_t) {}
void flicker_channel_reset(flicker_channel *) {}
void flicker_channel_close(flicker_channel *, FlickerClose) {}
void flicker_channel_step(flicker_channel *, const int16_t *, uint32_t) {}

int voltage_change_channel_setup(voltage_change_channel *, uint32_t, float)
{
    return CALVEX_OK;
}

void voltage_change_channel_release(voltage_change_channel *) {}
void voltage_change_channel_set_nominal(voltage_change_channel *, float) {}

int voltage_change_channel_step(voltage_change_channel *, const float *, uint32_t)
{
    return CALVEX_VOLTAGE_CHANGE_STEP;
}

int pq_context_powers_init(pq_context *)
{
    return CALVEX_OK;
}

void pq_context_powers_release(pq_context *) {}
void pq_context_power_step(pq_context *, const pq_context_definition *, const int16_t *, const int16_t *,
                           uint32_t)
{
}
void pq_context_symmetrical_step(const device_context *, pq_context *) {}

}  // namespace calvex
