// Painting shared by the two skinned lists: row stripes, the highlight rule and the grid.
#pragma once
#include "gui/dc.h"
#include "gui/listview.h"

constexpr gui::Color kListEvenRow = gui::Rgb(39, 40, 56);
constexpr gui::Color kListOddRow = gui::Rgb(52, 53, 69);
constexpr gui::Color kListSelectedRow = gui::Rgb(0, 0, 200);
constexpr gui::Color kListSelectedText = gui::Rgb(255, 255, 255);

// Fills the client area with the odd-row colour, then bands 0 .. lastBand in the alternating
// colours from each item's top to the next one's; past the last item the bands have no height.
void PaintListStripes(gui::CDC& dc, gui::CListCtrl& list, int lastBand);
// A row is highlighted when drop-highlighted, or selected while the list has the focus or
// shows its selection always.
bool IsListRowHighlighted(const gui::CListCtrl& list, int item);
// Black column lines from the header's bottom down, then row lines while the list has rows.
void PaintListGrid(gui::CDC& dc, gui::CListCtrl& list);
