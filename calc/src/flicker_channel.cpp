// Flicker step of a device context's voltage channel: the meter, its work buffers and last results.
#include <cstdlib>
#include <cstring>

#include "calvex.h"
#include "window_steps.h"

namespace {

// Decimated values per window at 60 Hz, the larger of the two networks: the output buffer holds a
// window whichever network the lamp selection sets later.
constexpr uint32_t kMaxSamplesPerWindow = 96;

}  // namespace

namespace calvex {

int flicker_channel_setup(flicker_channel *channel, rms_meter *window_meter, voltage_change_channel *voltage_change,
                          float sample_rate) {
  channel->window_meter = window_meter;
  channel->voltage_change = voltage_change;
  channel->meter = flicker_meter_create(sample_rate);
  if (channel->meter == nullptr) return CALVEX_EINVAL;
  channel->output_length = static_cast<uint32_t>(flicker_meter_samples_per_window(channel->meter));
  channel->curve_length = static_cast<uint32_t>(flicker_meter_class_count(channel->meter));
  channel->output = static_cast<float *>(std::calloc(kMaxSamplesPerWindow, sizeof(float)));
  channel->curve = static_cast<flicker_curve_point *>(std::calloc(channel->curve_length, sizeof(flicker_curve_point)));
  if (channel->output == nullptr || channel->curve == nullptr) return CALVEX_EINVAL;
  flicker_meter_set_scale(channel->meter, window_meter->scale);
  return CALVEX_OK;
}

void flicker_channel_release(flicker_channel *channel) {
  std::free(channel->output);
  std::free(channel->curve);
  flicker_meter_destroy(channel->meter);
  std::free(channel->meter);
  std::memset(channel, 0, sizeof *channel);
}

void flicker_channel_set_scale(flicker_channel *channel, float scale) {
  flicker_meter_set_scale(channel->meter, scale);
}

void flicker_channel_select_lamp(flicker_channel *channel, int32_t lamp, int32_t frequency) {
  flicker_meter_select_lamp(channel->meter, lamp, frequency);
  channel->output_length = static_cast<uint32_t>(flicker_meter_samples_per_window(channel->meter));
}

void flicker_channel_reset(flicker_channel *channel) { flicker_meter_reset(channel->meter); }

void flicker_channel_close(flicker_channel *channel, FlickerClose close) {
  const int count = flicker_meter_pst(channel->meter, &channel->pst, channel->curve, channel->curve_length);
  if (close == FlickerClose::PltPeek) flicker_meter_plt_peek(channel->meter, &channel->plt);
  else if (close == FlickerClose::Plt || count == 12) flicker_meter_plt(channel->meter, &channel->plt);
}

void flicker_channel_step(flicker_channel *channel, const int16_t *samples, uint32_t n) {
  flicker_meter_add_rms(channel->meter, channel->window_meter->rms[0]);
  flicker_meter_input(channel->meter, samples, n, channel->output, channel->output_length);
}

}  // namespace calvex
