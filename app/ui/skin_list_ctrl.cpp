#include "ui/skin_list_ctrl.h"

#include "ui/offscreen_dc.h"
#include "ui/skin_list_paint.h"
#include "ui/ui_resources.h"

using namespace gui;

CSkinListCtrl::CSkinListCtrl() { SetFontHeight(UI_FONT_LARGE); }

void CSkinListCtrl::SetFontHeight(int height) {
  m_Font = CFont();
  m_Font.Create(height, 400, kUiFaceName);
}

int CSkinListCtrl::OnCreate() {
  if (int r = CListCtrl::OnCreate(); r != 0) return r;
  if (m_RowHeight > 0) SetRowHeight(m_RowHeight);
  return m_Header.Attach(*this) ? 0 : -1;
}

void CSkinListCtrl::OnSize(int cx, int cy) {
  CListCtrl::OnSize(cx, cy);
  m_Header.Layout();
}

int CSkinListCtrl::InsertColumn(int column, const CBitmap& headerBitmap, const std::string& caption, int width,
                                Color textColor) {
  CListCtrl::InsertColumn(column, "", LVCFMT_CENTER, width);
  m_Header.AddItem(column, headerBitmap, caption, 0);
  m_ColumnColors.emplace_back(column, textColor);
  return 0;
}

int CSkinListCtrl::InsertItem(int row, const std::string& caption) {
  m_Cells[row][0] = caption;
  return CListCtrl::InsertItem(row, "");
}

bool CSkinListCtrl::SetItemText(int row, int column, const std::string& caption) {
  m_Cells[row][column] = caption;
  return true;
}

std::string CSkinListCtrl::GetCellText(int row, int column) const {
  auto r = m_Cells.find(row);
  if (r == m_Cells.end()) return {};
  auto c = r->second.find(column);
  return c == r->second.end() ? std::string() : c->second;
}

void CSkinListCtrl::SetItemHeight(int pixels) {
  m_RowHeight = pixels;
  if (pixels > 0) SetRowHeight(pixels);
}

bool CSkinListCtrl::GetColumnColor(int position, Color* color) const {
  if (position < 0 || position >= int(m_ColumnColors.size())) return false;
  *color = m_ColumnColors[size_t(position)].second;
  return true;
}

void CSkinListCtrl::OnLButtonDown(Point p) {
  CListCtrl::OnLButtonDown(p);
  if (GetItemCount() > 0 && IsListRowHighlighted(*this, 0)) Refresh();
}

void CSkinListCtrl::OnLButtonUp(Point p) {
  bool wasHighlighted = GetItemCount() > 0 && IsListRowHighlighted(*this, 0);
  CListCtrl::OnLButtonUp(p);
  if (wasHighlighted) Refresh();
}

bool CSkinListCtrl::OnNotify(int id, NotifyHeader* hdr, LRESULT* result) {
  if (hdr->code == HDN_BEGINTRACK) {  // column widths cannot be dragged
    *result = 1;
    return true;
  }
  return CListCtrl::OnNotify(id, hdr, result);
}

void CSkinListCtrl::OnPaint(CDC& paintDc) {
  Rect client = GetClientRect();
  COffscreenDC dc(paintDc, client);
  PaintListStripes(dc, *this, GetCountPerPage());
  CFont oldFont = dc.SelectFont(m_Font);
  BkMode oldMode = dc.SetBkMode(BkMode::Transparent);
  for (int r = 0; r < GetItemCount(); ++r) {
    Rect row = GetItemRect(r);
    if (row.IsEmpty()) continue;
    bool highlighted = IsListRowHighlighted(*this, r);
    if (highlighted) dc.SetTextColor(kListSelectedText);
    dc.FillSolidRect(row, highlighted ? kListSelectedRow : (r % 2 ? kListOddRow : kListEvenRow));
    for (int c = 0; c < m_Header.GetItemCount(); ++c) {
      Rect label = GetSubItemRect(r, c);
      if (label.IsEmpty()) continue;
      Color old = dc.GetTextColor(), color;
      if (GetColumnColor(c, &color)) dc.SetTextColor(color);
      dc.DrawText(GetCellText(r, c), &label, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
      dc.SetTextColor(old);
    }
  }
  dc.SetBkMode(oldMode);
  dc.SelectFont(oldFont);
  PaintListGrid(dc, *this);
}
