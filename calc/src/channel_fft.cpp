#include "channel_fft.h"

#include <cmath>
#include <cstring>

#include <fftw3.h>

namespace calvex {
namespace {

// FFTW's planner is not thread-safe, and every library of the process that plans (the software
// DSP too) must take the same lock: FFTW's own, which this switches on for the whole process.
void MakePlannerThreadSafe() {
  static const bool done = (fftwf_make_planner_thread_safe(), true);
  (void)done;
}

}  // namespace

uint32_t fundamental_bin(const device_context_config *config) {
  return static_cast<uint32_t>(
      std::lround(static_cast<double>(config->nominal_frequency) * config->window_size / config->sample_rate));
}

int channel_fft_setup(channel_fft *fft, const device_context_config *config) {
  std::memset(fft, 0, sizeof *fft);
  const uint32_t n = config->window_size;
  fft->length = n;
  fft->sample_rate = config->sample_rate;
  fft->resolution = config->sample_rate / static_cast<float>(n);
  fft->nominal_frequency = static_cast<float>(config->nominal_frequency);
  fft->fundamental_bin = fundamental_bin(config);
  fft->input = static_cast<float *>(fftwf_malloc(sizeof(float) * n));
  fft->output = static_cast<calvex_complex *>(fftwf_malloc(sizeof(calvex_complex) * n));
  if (fft->input == nullptr || fft->output == nullptr) {
    channel_fft_destroy(fft);
    return CALVEX_EINVAL;
  }
  std::memset(fft->input, 0, sizeof(float) * n);
  std::memset(fft->output, 0, sizeof(calvex_complex) * n);
  MakePlannerThreadSafe();
  const fftwf_plan plan = fftwf_plan_dft_r2c_1d(static_cast<int>(n), fft->input,
                                                reinterpret_cast<fftwf_complex *>(fft->output), FFTW_ESTIMATE);
  if (plan == nullptr) {
    channel_fft_destroy(fft);
    return CALVEX_EINVAL;
  }
  fft->plan = plan;
  fftwf_execute(plan);
  return CALVEX_OK;
}

void channel_fft_destroy(channel_fft *fft) {
  if (fft->plan != nullptr) fftwf_destroy_plan(static_cast<fftwf_plan>(fft->plan));
  fft->plan = nullptr;
  fftwf_free(fft->input);
  fft->input = nullptr;
  fftwf_free(fft->output);
  fft->output = nullptr;
}

void channel_fft_input(channel_fft *fft, const int16_t *samples) {
  for (uint32_t i = 0; i < fft->length; ++i) fft->input[i] = static_cast<float>(samples[i]);
  fftwf_execute(static_cast<fftwf_plan>(fft->plan));
}

float channel_fft_bin_power_phase(const channel_fft *fft, uint32_t k, float *phase) {
  const float re = fft->output[k].re;
  const float im = fft->output[k].im;
  double angle;
  if (static_cast<double>(re) > 0.00001) angle = std::atan(static_cast<double>(im / re));
  else if (re >= -6.0f) angle = im > 0.0f ? 1.5707963267948966 : -1.5707963267948966;
  else if (im > 0.0f) angle = std::atan(static_cast<double>(im / re)) + 3.141592653589793;
  else angle = std::atan(static_cast<double>(im / re)) - 3.141592653589793;
  *phase = static_cast<float>(angle + 1.5707963267948966);
  return (re * re + im * im) / static_cast<float>(fft->length * fft->length);
}

}  // namespace calvex
