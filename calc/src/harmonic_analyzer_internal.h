// Bounds of the harmonic analysis, shared by the analysis and the device context's set-up checks.
#pragma once

#include "calvex.h"

namespace calvex {

// True when every bin that an analysis with these counts reads lies within the N/2 + 1 bins of a
// transform of length n with the given bin spacing (Hz) and fundamental bin.
bool harmonic_analysis_fits(uint32_t n, float resolution, uint32_t fundamental_bin, uint32_t harmonic_count,
                            uint32_t subgroup_count, uint32_t interharmonic_count, uint32_t band_count);

}  // namespace calvex
