// The voltage-event report handed to the protocol side at the begin and at the end of a swell,
// dip or interruption (44 bytes, little-endian).
#pragma once
#include <cstdint>

#include "ce/time.h"

struct QvvrReport {
  uint32_t reserved0 = 0;
  float magnitude = 0.0f;  // percent of the nominal voltage; end report only
  uint32_t kind = 0;       // 1 swell, 2 dip, 3 interruption
  SYSTEMTIME time{};       // begin: event start; end: event end (UTC)
  float duration = 0.0f;   // seconds; end report only
  int32_t beginEnd = -1;   // 0 begin, 1 end
  uint32_t reserved1[2] = {0, 0};
};
static_assert(sizeof(QvvrReport) == 44);
