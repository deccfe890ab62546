// The 36-byte event record of alarms, frequency limits and wiring changes, as the daily SOE
// files and the protocol side hold it.
#pragma once
#include <cstdint>

#include "ce/time.h"

struct SoeRecord {
  SYSTEMTIME time{};       // local time
  int32_t type = 0;        // event type
  int32_t begin = 0;       // 1 begin, 0 end
  int32_t phase = -1;      // 0..2 for L1..L3, -1 none
  int32_t harmOrder = -1;  // -1 none
  float value = -1.0f;     // -1.0 none
};
static_assert(sizeof(SoeRecord) == 36);
