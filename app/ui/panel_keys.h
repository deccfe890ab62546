// The front-panel keys the toolkit's modal dialogs take for themselves.
#pragma once
#include "gui/messages.h"
#include "ui/key_event.h"

// Back, OK, the arrows and the four shortcut keys.
inline bool IsModalPanelKey(gui::WPARAM key) {
  switch (key) {
    case KEY_BACK:
    case KEY_OK:
    case KEY_LEFT:
    case KEY_UP:
    case KEY_RIGHT:
    case KEY_DOWN:
    case KEY_SHORTCUT_0:
    case KEY_SHORTCUT_2:
    case KEY_SHORTCUT_6:
    case KEY_SHORTCUT_E: return true;
    default: return false;
  }
}
