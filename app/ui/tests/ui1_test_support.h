// Reference-image comparison and small helpers for the skinned-control tests.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "gui/dc.h"
#include "gui/desktop.h"
#include "gui_fixture.h"

namespace ui1test {

// The controls load their pictures from the res folder of the program directory: the build's.
inline const bool kProgramDirSet = (setenv("KX_PROGRAM_DIR", KX_UI1_PROGRAM_DIR, 1), true);

// The part `r` of the screen frame.
inline gui::CBitmap Crop(const gui::CBitmap& frame, const gui::Rect& r) {
  gui::CBitmap out;
  if (!out.Create(r.Width(), r.Height())) return out;
  gui::CDC dst(out);
  gui::CDC src(frame);
  dst.BitBlt(0, 0, r.Width(), r.Height(), src, r.left, r.top);
  return out;
}

// Compares with the reference image `name`.png; KX_UPDATE_GOLDEN=1 writes the reference instead.
// On a mismatch the picture is written beside the reference as *_err.png.
inline void ExpectMatchesGolden(const gui::CBitmap& pic, const std::string& name) {
  std::string path = std::string(KX_UI1_GOLDEN_DIR) + "/" + name + ".png";
  if (const char* update = std::getenv("KX_UPDATE_GOLDEN"); update && std::string(update) == "1") {
    ASSERT_TRUE(pic.SavePng(path));
    return;
  }
  gui::CBitmap golden = gui::CBitmap::LoadPng(path);
  ASSERT_FALSE(golden.IsNull()) << "missing reference " << path << " (run with KX_UPDATE_GOLDEN=1)";
  ASSERT_EQ(golden.GetSize(), pic.GetSize());
  int differing = 0;
  for (int y = 0; y < pic.GetSize().cy; ++y)
    for (int x = 0; x < pic.GetSize().cx; ++x) {
      gui::Color a = pic.GetPixel(x, y), b = golden.GetPixel(x, y);
      if (std::abs(a.r - b.r) > 8 || std::abs(a.g - b.g) > 8 || std::abs(a.b - b.b) > 8) ++differing;
    }
  // Glyph hinting may differ slightly between FreeType builds.
  if (differing > pic.GetSize().cx * pic.GetSize().cy / 200) {
    pic.SavePng(std::string(KX_UI1_GOLDEN_DIR) + "/" + name + "_err.png");
    FAIL() << differing << " pixels differ from " << name;
  }
}

inline gui::Point Centre(const gui::Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

}  // namespace ui1test
