// The channels of a statistics PQDIF file: 52 rows grouped into 23 observations, each telling
// where its values lie in the statistics record handed to the PQDIF export, and the five
// series value-type GUIDs attached to every channel. Identifiers of IEEE 1159.3.
#pragma once
#include <cstdint>

struct PqdifGuid {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
static_assert(sizeof(PqdifGuid) == 16);

struct PqdifChannelDef {
  PqdifGuid quantity;     // quantity characteristic
  int32_t measured;       // 1 voltage, 2 current, 3 power
  int32_t units;          // units code of the value series
  int32_t phase;          // phase code of the first channel; channel k has phase + k
  int32_t observation;    // 0-22
  int32_t firstFlag;      // first channel-present flag of the export
  int32_t channels;       // 3 per phase or 1
  int32_t offset;         // byte offset of the first value in each value block
  int32_t channelStride;  // bytes between channels
  float firstFrequency;   // frequency of value 0
  float frequencyStep;    // frequency step between values (0 for single values)
  int32_t valueStride;    // bytes between values of one channel (0 for single values)
  int32_t values;         // values per channel: 1, 16 or 50
  const char* name;
};

inline constexpr int kPqdifChannelDefCount = 52;
inline constexpr int kPqdifValueTypeCount = 5;
extern const PqdifChannelDef g_PqdifChannelDefs[kPqdifChannelDefCount];
// The time series first, then the four value series of every channel, in this order.
extern const PqdifGuid g_PqdifValueTypeGuids[kPqdifValueTypeCount];
