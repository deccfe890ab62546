// Consistent reads of what the acquisition threads rewrite while the pages show it: the shared
// measurement record and the live waveform buffer are copied under the lock their writer holds,
// so a page never works on half of one record and half of the next. Values are then read from
// the copy by named position (mr::, measure_record.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "records/measure_record.h"

class CLock;

// The shared measurement record and the lock the data manager holds while it publishes a new one.
struct SharedRecord {
  const MeasureRecord* record = nullptr;
  CLock* lock = nullptr;
};

// The live waveform buffer (kWaveBufferBytes) and the lock the data manager holds while it
// writes a sample block into it.
struct SharedWave {
  const uint8_t* buffer = nullptr;
  CLock* lock = nullptr;
};

// Layout of the live waveform buffer: eight channels of 1024 samples (voltage L1-L3, current
// L1-L3, voltage 4, current 4), then the period counter of the block.
inline constexpr int kLiveWaveChannels = 8;
inline constexpr int kWaveSamples = 1024;
inline constexpr int kWaveVoltage4 = 6;  // channel of the fourth (neutral) voltage
inline constexpr size_t kWavePeriodOffset = size_t(kLiveWaveChannels) * kWaveSamples * 2;
inline constexpr size_t kWaveBufferBytes = kWavePeriodOffset + 4;

struct WaveBlock {
  int16_t samples[kLiveWaveChannels][kWaveSamples];
  uint32_t periodCounter;
};
static_assert(sizeof(WaveBlock) == kWaveBufferBytes);

// The whole record; all zeros when there is none.
void CopyRecord(const SharedRecord& shared, MeasureRecord* out);
// The floats at `words` (record positions) into out[0..], from one record; zeros when there is
// none or a position lies outside the record.
void CopyRecordFloats(const SharedRecord& shared, std::span<const uint32_t> words, float* out);
// The whole waveform buffer; all zeros when there is none.
void CopyWave(const SharedWave& shared, WaveBlock* out);
// The period counter alone (a 4-byte copy); 0 when there is no buffer.
uint32_t CopyPeriodCounter(const SharedWave& shared);
