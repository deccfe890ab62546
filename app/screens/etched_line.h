// The etched line of the pages' title rows: a dark line with a light one beside it (right of a
// vertical line, below a horizontal one).
#pragma once
#include "gui/dc.h"

void DrawEtchedLine(gui::CDC& dc, int x1, int y1, int x2, int y2, bool vertical);
