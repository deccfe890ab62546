#include "core/stat_ready_mask.h"

uint32_t GetStatReadyMask(const MeasureRecord& record) {
  uint32_t mask = 0;
  for (uint32_t k = 0; k < mr::kStatIntervals; ++k) {
    if (record.Flag(mr::StatReady(k)) == 0) continue;
    if (k == 5 && !(record.Float(mr::kStatReadyGate6) > -0.001F)) continue;
    if (k == 6 && !(record.Float(mr::kStatReadyGate7) > -0.001F)) continue;
    mask |= 1u << k;
  }
  return mask;
}
