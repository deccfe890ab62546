// What the recording and relay settings pages draw alike: the background of a tab (gradient band,
// fill, two lines under the band and two above the bottom strip) and its status line.
#pragma once
#include "settings_look.h"

// The background whose two lower lines run at y `lowerLine` and `lowerLine` + 1.
SettingsBackdrop TabPageBackdrop(int lowerLine);

// Fills `rect` with the page fill; a non-null `text` is drawn centred on it with `font` in the
// label colour.
void DrawTabStatusLine(gui::CDC& dc, const gui::Rect& rect, const gui::CFont* font, const char* text);
