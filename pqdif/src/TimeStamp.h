// Time-stamp helpers behind the exported TimeNowTs.
#pragma once
#include <cstdint>

#include "pqdif_types.h"

// Current UTC as seconds since 1970-01-01; 0 when the clock cannot be converted.
uint64_t UtcNowSeconds();
// Seconds since 1970 to a time stamp in the library's local time (UTC + 8 h on the seconds only).
TIMESTAMPPQDIF SecondsToTs(uint64_t seconds);
