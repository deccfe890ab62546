// The controls of the system settings page (its dialog template 191): kind, caption, style and
// the pixel rectangle the page places each one in.
#pragma once
#include <cstdint>
#include <span>

#include "gui/geometry.h"

struct ParamFirControl {
  int id;
  const char* cls;  // template class
  const char* caption;
  uint32_t style;
  gui::Rect rect;  // pixels in the page's client area
};

std::span<const ParamFirControl> ParamFirControls();
// Null for an id that is not a control of the page.
const ParamFirControl* FindParamFirControl(int id);
// Registers template 191 (a 525 x 480 child page) with every control.
void RegisterParamFirTemplate();
