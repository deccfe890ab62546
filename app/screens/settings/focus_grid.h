// The key focus inside a settings sub-page: a grid of cells, each a control that the focus can
// reach (enabled) or a gap it never reaches, with the current and the previous cell.
#pragma once
#include <vector>

#include "gui/window.h"

class CFocusGrid {
 public:
  struct Cell {
    int focused = 0;
    int enabled = 0;
    gui::CWnd* control = nullptr;
  };

  // rows x columns disabled cells; cell (0, 0) current and focused.
  void Create(int rows, int columns);
  // An enabled cell holding `control`.
  void SetCell(int row, int column, gui::CWnd* control);
  bool IsEnabled(int row, int column) const;
  gui::CWnd* Control(int row, int column) const;
  gui::CWnd* CurrentControl() const { return Control(row, column); }
  int Rows() const { return m_Rows; }
  int Columns() const { return m_Columns; }
  bool IsFocused(int r, int c) const { return m_Cells[Index(r, c)].focused != 0; }
  // The previous cell loses the focused flag, the current cell gets it and becomes the
  // previous one for the next move.
  void MoveFocus();

  int row = 0;
  int column = 0;

 private:
  int Index(int r, int c) const { return r * m_Columns + c; }

  int m_Rows = 0;
  int m_Columns = 0;
  int m_PrevRow = 0;
  int m_PrevColumn = 0;
  std::vector<Cell> m_Cells;
};
