// Shared pieces of the control tests: a program directory of their own for the res pictures,
// picture files and reference images.
#pragma once
#include <functional>
#include <string>

#include "gui/gdi.h"
#include "gui/geometry.h"

namespace ui3test {

// The res folder of the test's program directory ("<dir>/res/").
std::string ResDir();
// Writes a w x h .bmp (folders made) whose pixels come from `pixel`; fails the test on error.
void WriteBmp(const std::string& path, int w, int h, const std::function<gui::Color(int x, int y)>& pixel);
void WriteSolidBmp(const std::string& path, int w, int h, gui::Color c);
// Compares `crop` of `frame` with the reference image `name`; KX_UPDATE_GOLDEN=1 rewrites it.
void ExpectMatchesGolden(const gui::CBitmap& frame, const gui::Rect& crop, const std::string& name);

}  // namespace ui3test
