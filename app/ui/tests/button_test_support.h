// Small helpers for the skinned-control tests.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "golden_image.h"
#include "gui/dc.h"
#include "gui/desktop.h"
#include "gui_fixture.h"

namespace buttontest {

// The controls load their pictures from the res folder of the program directory: the build's.
inline const bool kProgramDirSet = (setenv("KX_PROGRAM_DIR", KX_BUILD_PROGRAM_DIR, 1), true);

// Reference images are shared with the other control tests.
using ::Crop;
using ::ExpectMatchesGolden;

inline gui::Point Centre(const gui::Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

}  // namespace buttontest
