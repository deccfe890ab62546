#include "screens/settings/focus_grid.h"

void CFocusGrid::Create(int rows, int columns) {
  m_Rows = rows;
  m_Columns = columns;
  m_Cells.assign(size_t(rows * columns), Cell{});
  row = column = m_PrevRow = m_PrevColumn = 0;
  if (!m_Cells.empty()) m_Cells[0].focused = 1;
}

void CFocusGrid::SetCell(int r, int c, gui::CWnd* control) { m_Cells[Index(r, c)] = {r == 0 && c == 0, 1, control}; }

bool CFocusGrid::IsEnabled(int r, int c) const {
  return r >= 0 && r < m_Rows && c >= 0 && c < m_Columns && m_Cells[Index(r, c)].enabled != 0;
}

gui::CWnd* CFocusGrid::Control(int r, int c) const { return IsEnabled(r, c) ? m_Cells[Index(r, c)].control : nullptr; }

void CFocusGrid::MoveFocus() {
  m_Cells[Index(m_PrevRow, m_PrevColumn)].focused = 0;
  m_PrevRow = row;
  m_PrevColumn = column;
  m_Cells[Index(row, column)].focused = 1;
}
