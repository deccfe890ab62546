// A window-less table of text cells with a header band, alternating row shades and grid lines;
// one cell at a time is highlighted. Keeps each cell's committed text to tell what changed.
#pragma once
#include <string>
#include <vector>

#include "ui/ui_element.h"

struct SheetCell {
  std::string text;
  std::string committed;
  gui::Rect rect;  // element coordinates
  int32_t highlighted = 0;
};

class CSheetEdit : public CBaseUIObject {
 public:
  CSheetEdit() = default;

  void Destroy() override;
  const char* GetClassName() const override { return "CSheetEdit"; }
  void Commit() override;
  bool IsChanged() override { return m_ChangedCount > 0; }
  // Creates the element and draws the empty table; `widths` gives the first columns - 1
  // column widths (the last column takes what remains). False when it cannot be made.
  virtual bool DrawSheet(gui::CWnd* parent, const gui::Rect& rect, int rows, int columns,
                         const std::vector<int>& widths, int headerHeight);

  // Redraws the header band, with one title per column when `titles` is given.
  void DrawHeader(const std::vector<std::string>* titles);
  // With a text replaces the cell's text; always redraws the cell, highlighted or not.
  void SetCellText(int row, int column, const std::string* text, bool highlighted);
  // The cell rectangle in the parent's client coordinates; empty for a cell that does not exist.
  gui::Rect GetCellRect(int row, int column) const;
  std::string GetCellText(int row, int column) const;
  int GetChangedCount() const { return m_ChangedCount; }
  const std::vector<int>& GetRowEdges() const { return m_RowEdges; }
  const std::vector<int>& GetColumnEdges() const { return m_ColumnEdges; }

 private:
  const SheetCell* FindCell(int row, int column) const;
  SheetCell* Cell(int row, int column) { return const_cast<SheetCell*>(FindCell(row, column)); }
  gui::Color RowShade(int row) const;

  int32_t m_ChangedCount = 0;
  int32_t m_HeaderHeight = 0;
  int32_t m_Columns = 0;
  std::vector<int> m_ColumnEdges;
  int32_t m_Rows = 0;
  std::vector<int> m_RowEdges;
  std::vector<SheetCell> m_Cells;
};
