// How the device context keeps the record of drawn texts (text_record.h) up to date. All
// rectangles and points are in the surface's pixel coordinates.
#pragma once
#include "gdi_internal.h"

namespace gui::text_record {

// A text drawn on `surface`: replaces a recorded text at the same origin.
void Add(SurfaceData& surface, DrawnText text);
// Pixels of `area` were painted over: the cells of the texts under it shrink or go.
void Cover(SurfaceData& surface, const Rect& area);
// An unstretched copy of `from` (source rectangle `source`) to `to` at `dest`, drawn inside the
// destination's clip rectangles `clip`: the texts whose cell reaches into the source rectangle
// are recorded on `to`, moved by dest - source's top-left, with the box around the parts of their
// cells that the copy drew. `covers`: the copy paints every pixel it draws (not a colour-keyed
// copy).
void Copy(const SurfaceData& from, const Rect& source, SurfaceData& to, Point dest, const std::vector<Rect>& clip,
          bool covers);

}  // namespace gui::text_record
