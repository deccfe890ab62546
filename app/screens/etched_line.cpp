#include "screens/etched_line.h"

void DrawEtchedLine(gui::CDC& dc, int x1, int y1, int x2, int y2, bool vertical) {
  gui::CPen old = dc.SelectPen(gui::CPen::Solid(gui::Rgb(103, 103, 104)));
  dc.MoveTo(x1, y1);
  dc.LineTo(x2, y2);
  const int dx = vertical ? 1 : 0, dy = vertical ? 0 : 1;
  dc.SelectPen(gui::CPen::Solid(gui::Rgb(212, 213, 214)));
  dc.MoveTo(x1 + dx, y1 + dy);
  dc.LineTo(x2 + dx, y2 + dy);
  dc.SelectPen(old);
}
