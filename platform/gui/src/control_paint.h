// Shared look of the standard controls.
#pragma once
#include "gui/dc.h"

namespace gui {

inline constexpr Color kFaceColor = Rgb(212, 208, 200);
inline constexpr Color kLightColor = Rgb(255, 255, 255);
inline constexpr Color kShadowColor = Rgb(128, 128, 128);
inline constexpr Color kDarkColor = Rgb(64, 64, 64);
inline constexpr Color kGrayTextColor = Rgb(128, 128, 128);

// A raised (or, when sunken, pressed) two-pixel bevel inside r.
void DrawBevel(CDC& dc, const Rect& r, bool sunken);
// The dotted focus frame inside r.
void DrawFocusFrame(CDC& dc, const Rect& r);

}  // namespace gui
