// Drawing helpers of the skinned screens: gradient fills and control backgrounds cut from the
// dialog's background.
#pragma once
#include <memory>

#include "gui/dc.h"
#include "gui/window.h"

// A rectangle gradient from `from` at the top-left to `to` at the bottom-right: mode 0 runs
// horizontally, 1 vertically. Returns 1 on success, 0 for another mode.
int FillGradient(gui::CDC& dc, const gui::Rect& rect, gui::Color from, gui::Color to, int mode);

// A pattern brush of the part of `background` (a context over the dialog's client area) that
// lies under control `controlId`, so the control can paint a background that looks
// transparent. Null when the dialog has no such control. The caller owns the brush.
std::unique_ptr<gui::CBrush> CreateCtrlBkBrush(gui::CWnd& dialog, int controlId, const gui::CDC& background);
// The same from a background bitmap of the dialog's client area.
std::unique_ptr<gui::CBrush> CreateCtrlBkBrushFromBitmap(gui::CWnd& dialog, int controlId,
                                                         const gui::CBitmap& background);
