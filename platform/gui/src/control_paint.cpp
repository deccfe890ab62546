#include "control_paint.h"

namespace gui {

void DrawBevel(CDC& dc, const Rect& r, bool sunken) {
  Color outerTl = sunken ? kShadowColor : kLightColor, outerBr = sunken ? kLightColor : kDarkColor;
  Color innerTl = sunken ? kDarkColor : kFaceColor, innerBr = sunken ? kFaceColor : kShadowColor;
  const Rect in = r.Inflate(-1, -1);
  dc.FillSolidRect({r.left, r.top, r.right, r.top + 1}, outerTl);
  dc.FillSolidRect({r.left, r.top, r.left + 1, r.bottom}, outerTl);
  dc.FillSolidRect({r.left, r.bottom - 1, r.right, r.bottom}, outerBr);
  dc.FillSolidRect({r.right - 1, r.top, r.right, r.bottom}, outerBr);
  dc.FillSolidRect({in.left, in.top, in.right, in.top + 1}, innerTl);
  dc.FillSolidRect({in.left, in.top, in.left + 1, in.bottom}, innerTl);
  dc.FillSolidRect({in.left, in.bottom - 1, in.right, in.bottom}, innerBr);
  dc.FillSolidRect({in.right - 1, in.top, in.right, in.bottom}, innerBr);
}

void DrawFocusFrame(CDC& dc, const Rect& r) {
  // The dots alone: the face shows between them.
  BkMode oldMode = dc.SetBkMode(BkMode::Transparent);
  CPen old = dc.SelectPen(CPen::Dashed(Rgb(0, 0, 0), PenStyle::Dot));
  CBrush oldBrush = dc.SelectBrush(CBrush::Hollow());
  dc.Rectangle(r);
  dc.SelectPen(old);
  dc.SelectBrush(oldBrush);
  dc.SetBkMode(oldMode);
}

}  // namespace gui
