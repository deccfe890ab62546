// The front-panel picture of the desktop window: key buttons, lamps, relays and inputs, drawn
// with the layer's own device context, and what a click on it means.
#pragma once
#include <cstdint>
#include <vector>

#include "gui/backend.h"
#include "gui/dc.h"

namespace gui {

constexpr int kPanelWidth = 220;

struct PanelKey {
  uint32_t key;
  const char* label;
  Rect rect;  // in panel coordinates
};

// The key buttons, in panel coordinates.
const std::vector<PanelKey>& PanelKeys();
// Rectangles of the two digital-input switches.
Rect PanelInputRect(int index);
// Rectangles of the two network link switches (below the inputs).
Rect PanelLinkRect(int index);
// Draws the panel into dc (origin at the panel's top-left).
void DrawFrontPanel(CDC& dc, const IFrontPanel* panel, uint32_t pressedKey);
// The PC key code (SDL keycode value) of each front-panel key; 0 when the PC key means nothing.
uint32_t FrontPanelKeyForPcKey(int32_t sdlKey);

}  // namespace gui
