// A record of the texts drawn on each surface, for tests. While recording is on, every text that
// TextOut, ExtTextOut or DrawText draws is kept with its surface (a bitmap, or the screen frame
// that window contexts draw on), its whole box and the box of its glyphs, with the part of its
// box that was drawn (its cell) until pixels cover it: fills and block transfers across it cut its
// cell down and remove it once nothing is left; a later text at the same origin replaces it. A
// block transfer of the same size carries the texts along with the part of their cells inside
// its source rectangle, so texts drawn off-screen and then copied to a window are found on the
// window, cut where the copy cuts them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gui/gdi.h"
#include "gui/geometry.h"

namespace gui {

class CWnd;

struct DrawnText {
  std::string text;
  Point origin;         // top-left of the text cell
  Rect box;             // the whole text: origin and extent, whether drawn or not
  Rect ink;             // the bounding box of its glyphs (with the underline), whether drawn or not
  Rect cell;            // the part of the box that was drawn, within the clip
  Rect rect;            // DrawText's layout rectangle; the cell for TextOut and ExtTextOut
  uint32_t format = 0;  // DrawText's DT_* bits; DT_SINGLELINE | DT_NOCLIP for TextOut and ExtTextOut
  Color color;
  int fontHeight = 0;  // cell height of the font
};

// Switches recording on or off for the whole process (off at start). Switching off forgets
// nothing already recorded.
void SetTextRecording(bool on);
bool IsTextRecording();

// The texts on a bitmap, in its pixel coordinates, oldest first.
std::vector<DrawnText> DrawnTexts(const CBitmap& surface);
// The texts on the screen frame whose cell lies in the window, in its client coordinates.
std::vector<DrawnText> DrawnTexts(const CWnd& wnd);
// The first text on the window equal to `text`; null when there is none.
const DrawnText* FindDrawnText(const std::vector<DrawnText>& texts, const std::string& text);
// True when all the text's glyphs are on show: none cut off by a clip or its rectangle, none
// painted over since (its ink lies in its cell).
bool IsWhole(const DrawnText& text);

}  // namespace gui
