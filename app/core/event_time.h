// Millisecond arithmetic on SYSTEMTIME values with full calendar carry.
#pragma once
#include <cstdint>

#include "ce/time.h"

// Moves the time by `ms` (negative: back); 0 when the time is not a valid calendar time.
int AddMilliseconds(SYSTEMTIME* time, int64_t ms);
