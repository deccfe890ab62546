// Reference images for the control tests: the frame (or a crop of it) must match the stored
// PNG; KX_UPDATE_GOLDEN=1 rewrites the reference instead.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "gui/gdi.h"

inline gui::CBitmap Crop(const gui::CBitmap& from, const gui::Rect& r) {
  gui::CBitmap out;
  if (!out.Create(r.Width(), r.Height())) return out;
  for (int y = 0; y < r.Height(); ++y)
    for (int x = 0; x < r.Width(); ++x) out.SetPixel(x, y, from.GetPixel(r.left + x, r.top + y));
  return out;
}

inline void ExpectMatchesGolden(const gui::CBitmap& image, const std::string& name) {
  std::string path = std::string(KX_GOLDEN_DIR) + "/" + name + ".png";
  if (const char* update = std::getenv("KX_UPDATE_GOLDEN"); update && std::string(update) == "1") {
    ASSERT_TRUE(image.SavePng(path));
    return;
  }
  gui::CBitmap golden = gui::CBitmap::LoadPng(path);
  ASSERT_FALSE(golden.IsNull()) << "missing reference " << path << " (run with KX_UPDATE_GOLDEN=1)";
  ASSERT_EQ(golden.GetSize(), image.GetSize());
  int differing = 0;
  for (int y = 0; y < image.GetSize().cy; ++y)
    for (int x = 0; x < image.GetSize().cx; ++x) {
      gui::Color a = image.GetPixel(x, y), b = golden.GetPixel(x, y);
      if (std::abs(a.r - b.r) > 8 || std::abs(a.g - b.g) > 8 || std::abs(a.b - b.b) > 8) ++differing;
    }
  // Glyph hinting may differ slightly between FreeType builds.
  if (differing > image.GetSize().cx * image.GetSize().cy / 200) {
    image.SavePng(std::string(KX_GOLDEN_DIR) + "/" + name + "_err.png");
    FAIL() << differing << " pixels differ from " << path;
  }
}
