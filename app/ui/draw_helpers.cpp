#include "ui/draw_helpers.h"

int FillGradient(gui::CDC& dc, const gui::Rect& rect, gui::Color from, gui::Color to, int mode) {
  if (mode != 0 && mode != 1) return 0;
  dc.GradientFill(rect, from, to, mode == 1);
  return 1;
}

std::unique_ptr<gui::CBrush> CreateCtrlBkBrush(gui::CWnd& dialog, int controlId, const gui::CDC& background) {
  gui::CWnd* control = dialog.GetDlgItem(controlId);
  if (!control) return nullptr;
  gui::Rect r = control->GetRectInParent();
  gui::CBitmap piece;
  if (!piece.Create(r.Width(), r.Height())) return nullptr;
  gui::CDC dc(piece);
  dc.BitBlt(0, 0, r.Width(), r.Height(), background, r.left, r.top);
  return std::make_unique<gui::CBrush>(gui::CBrush::Pattern(piece));
}

std::unique_ptr<gui::CBrush> CreateCtrlBkBrushFromBitmap(gui::CWnd& dialog, int controlId,
                                                         const gui::CBitmap& background) {
  gui::CDC dc(background);
  return CreateCtrlBkBrush(dialog, controlId, dc);
}
