// Reference images of the screen tests: a frame (or a crop of it) must match the PNG stored in
// the test's KX_GOLDEN_DIR; KX_UPDATE_GOLDEN=1 rewrites the reference instead. A frame that does
// not match is written beside the test program (the build tree) as <name>_err.png.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "gui/gdi.h"

inline gui::CBitmap Crop(const gui::CBitmap& from, const gui::Rect& r) {
  gui::CBitmap out;
  if (!out.Create(r.Width(), r.Height())) return out;
  for (int y = 0; y < r.Height(); ++y)
    for (int x = 0; x < r.Width(); ++x) out.SetPixel(x, y, from.GetPixel(r.left + x, r.top + y));
  return out;
}

inline void ExpectMatchesGolden(const gui::CBitmap& image, const std::string& name) {
  const std::string path = std::string(KX_GOLDEN_DIR) + "/" + name + ".png";
  if (const char* update = std::getenv("KX_UPDATE_GOLDEN"); update && std::string(update) == "1") {
    ASSERT_TRUE(image.SavePng(path));
    return;
  }
  gui::CBitmap golden = gui::CBitmap::LoadPng(path);
  ASSERT_FALSE(golden.IsNull()) << "missing reference " << path << " (run with KX_UPDATE_GOLDEN=1)";
  ASSERT_EQ(golden.GetSize(), image.GetSize());
  int differing = 0;
  gui::Point first{-1, -1};
  for (int y = 0; y < image.GetSize().cy; ++y)
    for (int x = 0; x < image.GetSize().cx; ++x) {
      gui::Color a = image.GetPixel(x, y), b = golden.GetPixel(x, y);
      if (std::abs(a.r - b.r) > 8 || std::abs(a.g - b.g) > 8 || std::abs(a.b - b.b) > 8) {
        if (differing++ == 0) first = {x, y};
      }
    }
  // Up to 0.5 % of the pixels may differ (glyph hinting between FreeType builds).
  if (differing > image.GetSize().cx * image.GetSize().cy / 200) {
    std::error_code ec;
    const std::string written =
        (std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / (name + "_err.png")).string();
    FAIL() << differing << " pixels differ from " << path << ", the first at " << first.x << "," << first.y
           << "; the frame is in " << (image.SavePng(written) ? written : "no file (writing it failed)");
  }
}
