// A finished voltage or current event as the COMTRADE event writer takes it: per-slot r.m.s.
// values and 64-sample waveform slots of voltage and current L1..L3, and the r.m.s. values of
// a long event's middle part.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "ce/time.h"

inline constexpr int kEventSlots = 321;          // slots of a record
inline constexpr int kSlotSamples = 64;          // waveform samples per slot (6,400 per second)
inline constexpr int kLongHistoryValues = 6000;  // r.m.s. values of a long event's middle
// A long event keeps its first slots and, before the post-trigger slots, its latest
// kEventTailSlots; the slots between (its middle) are not kept.
inline constexpr int kEventTailSlots = 10;

enum EventKind : int32_t { kEventSwell = 1, kEventDip = 2, kEventInterruption = 3, kEventSurge = 4 };

struct ComtradeEventRecord {
  // Zeroed arrays of full size; pre 4 and post 10 until the detector fills them.
  ComtradeEventRecord();

  uint8_t phase = 0;
  int32_t slotTotal = 0;
  int32_t recordNumber = 0;  // 0 for current events
  int32_t kind = 0;
  // [0 voltage, 1 current][phase]
  std::array<std::array<std::vector<float>, 3>, 2> rms;
  std::array<std::array<std::vector<int16_t>, 3>, 2> wave;
  SYSTEMTIME firstSampleTime{};
  SYSTEMTIME triggerTime{};
  int32_t pre = 4;
  int32_t post = 10;
  // Slots of the middle, which lies before the last kEventTailSlots + post slots; the long
  // arrays hold the r.m.s. values of the first kLongHistoryValues of them at most.
  std::array<std::array<std::vector<float>, 3>, 2> longRms;
  int32_t longCount = 0;
  float min = 0.0f;
  float max = 0.0f;
};
