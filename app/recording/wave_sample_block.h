// One block of a waveform recording: 40 ms of the eight input channels at 6400 samples per
// second, as the recorder queues it and the COMTRADE wave writer appends it.
#pragma once
#include <cstdint>

#include "ce/time.h"

inline constexpr int kWaveChannels = 8;
inline constexpr int kWaveBlockSamples = 256;
inline constexpr float kWaveSampleRate = 6400.0f;

// Channel k (Ua, Ub, Uc, Un, Ia, Ib, Ic, In) holds samples[k * 256 .. k * 256 + 255].
struct WaveSampleBlock {
  int16_t samples[kWaveChannels * kWaveBlockSamples];
  SYSTEMTIME time;  // time stamp of the source sample block
};
static_assert(sizeof(WaveSampleBlock) == 4112);
