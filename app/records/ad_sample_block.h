// The block of samples the AD sampler hands on: 1024 samples of each of the eight channels.
#pragma once
#include <cstdint>

#include "ce/time.h"

constexpr int kAdChannels = 8;
constexpr int kAdBlockSamples = 1024;

// Channel-major samples: sample n of channel c at c x 1024 + n; channels 0-3 voltages, 4-7
// currents.
struct AdSampleBlock {
  int16_t samples[kAdChannels * kAdBlockSamples];
  uint32_t hwIntCount;  // interrupt count of the driver's last read of the block
  uint32_t drvWord;     // trailer bytes 4-7 of that read
  uint32_t readCount;   // the reader's 16-bit read count
  SYSTEMTIME time;      // local time right after the first read of the block
};
static_assert(sizeof(AdSampleBlock) == 16412);
