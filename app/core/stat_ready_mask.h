// The statistics jobs a measurement record announces.
#pragma once
#include <cstdint>

#include "records/measure_record.h"

// Statistics job mask: bit k when ready word k is set; bits 5 and 6 also need their gate float
// above -0.001.
uint32_t GetStatReadyMask(const MeasureRecord& record);
