#include "ui/skin_list_paint.h"

using namespace gui;

namespace {

int HeaderBottom(CListCtrl& list) {
  CHeaderCtrl* header = list.GetHeaderCtrl();
  return header->IsShown() ? header->GetClientRect().bottom : 0;
}

}  // namespace

void PaintListStripes(CDC& dc, CListCtrl& list, int lastBand) {
  Rect client = list.GetClientRect();
  dc.FillSolidRect(client, kListOddRow);
  const int count = list.GetItemCount(), top = HeaderBottom(list), h = list.GetRowHeight();
  int last = 0;
  // The y position of item i; for items that do not exist the last one read stands.
  auto position = [&](int i) {
    if (i < count) last = top + (i - list.GetTopIndex()) * h;
    return last;
  };
  for (int i = 0; i <= lastBand; ++i) {
    int y0 = position(i), y1 = position(i + 1);
    dc.FillSolidRect({0, y0, client.right, y1}, i % 2 ? kListOddRow : kListEvenRow);
  }
}

bool IsListRowHighlighted(const CListCtrl& list, int item) {
  uint32_t state = list.GetItemState(item, LVIS_SELECTED | LVIS_FOCUSED | LVIS_DROPHILITED);
  return (state & LVIS_DROPHILITED) ||
         ((state & LVIS_SELECTED) && (CWnd::GetFocus() == &list || (list.GetStyle() & LVS_SHOWSELALWAYS)));
}

void PaintListGrid(CDC& dc, CListCtrl& list) {
  Rect client = list.GetClientRect();
  int hh = HeaderBottom(list);
  CPen old = dc.SelectPen(CPen::Solid(Rgb(0, 0, 0)));
  int x = -list.GetScrollPos(false);
  for (int c = 0; c < list.GetColumnCount(); ++c) {
    x += list.GetColumnWidth(c);
    if (x >= client.right) break;
    dc.MoveTo(x, hh);
    dc.LineTo(x, client.bottom);
  }
  if (list.GetItemCount() > 0) {
    int h = list.GetRowHeight();
    for (int i = 1; i <= list.GetCountPerPage(); ++i) {
      dc.MoveTo(0, hh + h * i);
      dc.LineTo(client.right, hh + h * i);
    }
  }
  dc.SelectPen(old);
}
