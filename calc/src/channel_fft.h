// Transform of one channel's window: set-up, execution and bin read-out; the window length.
#pragma once

#include "calvex.h"

namespace calvex {

// The bin of the nominal frequency: the cycles of a window the configuration check accepted.
uint32_t fundamental_bin(const device_context_config *config);
// Samples per channel of the context's windows: its transform length (a window need not hold a whole
// number of samples per cycle); 0 for a context that was not set up.
inline uint32_t window_length(const device_context *context) {
  return context->voltage_fft == nullptr ? 0 : context->voltage_fft[0].length;
}
// Fills the fields, allocates both buffers and makes the plan (FFTW's planner made thread-safe).
int channel_fft_setup(channel_fft *fft, const device_context_config *config);
// Destroys the plan and frees both buffers.
void channel_fft_destroy(channel_fft *fft);
// Converts the window's samples to floats and executes the plan.
void channel_fft_input(channel_fft *fft, const int16_t *samples);
// |X[k]|^2 / N^2; bin 0 uses its real part only. Inline: the analysis sums thousands of bins.
inline float channel_fft_bin_power(const channel_fft *fft, uint32_t k) {
  const calvex_complex &x = fft->output[k];
  const float nn = static_cast<float>(fft->length * fft->length);
  return k == 0 ? x.re * x.re / nn : (x.re * x.re + x.im * x.im) / nn;
}
// |X[k]|^2 / N^2 and the phase of bin k as a sine wave (radians).
float channel_fft_bin_power_phase(const channel_fft *fft, uint32_t k, float *phase);

}  // namespace calvex
