#include "ui/sheet_edit.h"

using gui::Rect;
using gui::Rgb;

namespace {

constexpr gui::Color kHeaderFill = Rgb(53, 62, 68);
constexpr gui::Color kGridLine = Rgb(44, 50, 54);
constexpr gui::Color kText = Rgb(192, 192, 192);
constexpr gui::Color kHighlightFill = Rgb(0, 80, 255);
constexpr gui::Color kHighlightText = Rgb(31, 31, 31);
constexpr uint32_t kCentred = gui::DT_CENTER | gui::DT_VCENTER | gui::DT_SINGLELINE;

}  // namespace

gui::Color CSheetEdit::RowShade(int row) const { return (row % 2) ? Rgb(27, 30, 31) : Rgb(31, 35, 39); }

bool CSheetEdit::DrawSheet(gui::CWnd* parent, const Rect& rect, int rows, int columns, const std::vector<int>& widths,
                           int headerHeight) {
  if (rows <= 0 || columns <= 0 || widths.size() + 1 < size_t(columns)) return false;
  if (!Create(parent, rect)) return false;
  m_HeaderHeight = headerHeight;
  m_Rows = rows;
  m_Columns = columns;
  int w = rect.Width(), h = rect.Height();

  m_RowEdges.assign(size_t(rows) + 1, 0);
  m_RowEdges[0] = headerHeight;
  int rowHeight = (h - headerHeight) / rows;
  for (int i = 1; i < rows; ++i) m_RowEdges[i] = m_RowEdges[i - 1] + rowHeight;
  m_RowEdges[rows] = h - 1;
  m_ColumnEdges.assign(size_t(columns) + 1, 0);
  for (int j = 1; j < columns; ++j) m_ColumnEdges[j] = m_ColumnEdges[j - 1] + widths[size_t(j) - 1];
  m_ColumnEdges[columns] = w - 1;

  m_MemDC.FillSolidRect({0, 0, w, headerHeight}, kHeaderFill);
  for (int r = 0; r < rows; ++r)
    m_MemDC.FillSolidRect({0, m_RowEdges[r], m_ColumnEdges[columns], m_RowEdges[r + 1]}, RowShade(r));
  gui::CPen oldPen = m_MemDC.SelectPen(gui::CPen::Solid(kGridLine));
  for (int y : m_RowEdges) {
    m_MemDC.MoveTo(0, y);
    m_MemDC.LineTo(w, y);
  }
  for (int x : m_ColumnEdges) {
    m_MemDC.MoveTo(x, 0);
    m_MemDC.LineTo(x, h);
  }
  m_MemDC.SelectPen(oldPen);
  m_MemDC.SetTextColor(kText);
  m_MemDC.SelectFont(TextFont());

  m_Cells.assign(size_t(rows) * size_t(columns), SheetCell{});
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c)
      Cell(r, c)->rect = {m_ColumnEdges[c] + 1, m_RowEdges[r] + 1, m_ColumnEdges[c + 1], m_RowEdges[r + 1]};
  m_ChangedCount = 0;
  return true;
}

void CSheetEdit::Destroy() {
  m_ColumnEdges.clear();
  m_RowEdges.clear();
  m_Cells.clear();
  m_Rows = m_Columns = 0;
  m_ChangedCount = 0;
  CBaseUIObject::Destroy();
}

const SheetCell* CSheetEdit::FindCell(int row, int column) const {
  if (row < 0 || row >= m_Rows || column < 0 || column >= m_Columns) return nullptr;
  return &m_Cells[size_t(row) * size_t(m_Columns) + size_t(column)];
}

void CSheetEdit::DrawHeader(const std::vector<std::string>* titles) {
  if (m_Columns == 0) return;
  m_MemDC.FillSolidRect({0, 0, m_ColumnEdges[m_Columns], m_HeaderHeight}, kHeaderFill);
  gui::CPen oldPen = m_MemDC.SelectPen(gui::CPen::Solid(kGridLine));
  for (int c = 0; c < m_Columns; ++c) {
    m_MemDC.MoveTo(m_ColumnEdges[c], 0);
    m_MemDC.LineTo(m_ColumnEdges[c], m_HeaderHeight);
  }
  m_MemDC.SelectPen(oldPen);
  if (!titles) return;
  gui::Color oldText = m_MemDC.SetTextColor(kText);
  for (int c = 0; c < m_Columns && size_t(c) < titles->size(); ++c) {
    Rect r{m_ColumnEdges[c], 0, m_ColumnEdges[c + 1], m_HeaderHeight};
    m_MemDC.DrawText((*titles)[size_t(c)], &r, kCentred);
  }
  m_MemDC.SetTextColor(oldText);
}

void CSheetEdit::SetCellText(int row, int column, const std::string* text, bool highlighted) {
  SheetCell* cell = Cell(row, column);
  if (!cell) return;
  if (text) {
    bool wasChanged = cell->text != cell->committed;
    bool nowChanged = *text != cell->committed;
    if (!wasChanged && nowChanged) ++m_ChangedCount;
    else if (wasChanged && !nowChanged) --m_ChangedCount;
    cell->text = *text;
  }
  cell->highlighted = highlighted ? 1 : 0;
  m_MemDC.FillSolidRect(cell->rect, highlighted ? kHighlightFill : RowShade(row));
  gui::Color oldText = m_MemDC.SetTextColor(highlighted ? kHighlightText : kText);
  Rect r = cell->rect;
  m_MemDC.DrawText(cell->text, &r, kCentred);
  m_MemDC.SetTextColor(oldText);
}

Rect CSheetEdit::GetCellRect(int row, int column) const {
  const SheetCell* cell = FindCell(row, column);
  return cell ? cell->rect.Offset(m_Rect.left, m_Rect.top) : Rect{};
}

std::string CSheetEdit::GetCellText(int row, int column) const {
  const SheetCell* cell = FindCell(row, column);
  return cell ? cell->text : std::string{};
}

void CSheetEdit::Commit() {
  for (SheetCell& cell : m_Cells) cell.committed = cell.text;
  m_ChangedCount = 0;
}
