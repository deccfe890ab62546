// Legibility of text over a picture: the WCAG 2 contrast ratio between the text colour and each
// pixel under the text, and the lowest of them over a rectangle.
#pragma once
#include <algorithm>
#include <cmath>

#include "gui/gdi.h"
#include "gui/geometry.h"

namespace look {

// Text of normal size needs at least this ratio against everything behind it.
constexpr double kMinContrast = 4.5;

inline double RelativeLuminance(gui::Color c) {
  auto linear = [](int v) {
    double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

// 1 (same luminance) to 21 (black on white), the same either way round.
inline double ContrastRatio(gui::Color a, gui::Color b) {
  double la = RelativeLuminance(a), lb = RelativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The lowest ratio of `text` against the pixels of `picture` in `r` (cut to the picture); 21 when
// nothing of `r` lies on the picture.
inline double LowestContrast(const gui::CBitmap& picture, const gui::Rect& r, gui::Color text) {
  gui::Size size = picture.GetSize();
  double lowest = 21;
  for (int y = std::max(r.top, 0); y < std::min(r.bottom, size.cy); ++y)
    for (int x = std::max(r.left, 0); x < std::min(r.right, size.cx); ++x)
      lowest = std::min(lowest, ContrastRatio(text, picture.GetPixel(x, y)));
  return lowest;
}

}  // namespace look
