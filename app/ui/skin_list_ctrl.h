// Report list of the dark skin that keeps its cell texts itself and paints the whole control in
// one off-screen pass: row stripes, rows, cell texts centred in per-column colours, grid lines.
// Cell changes show at the next Refresh.
#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ui/skin_header_ctrl.h"

class CSkinListCtrl : public gui::CListCtrl {
 public:
  CSkinListCtrl();
  int InsertColumn(int column, const gui::CBitmap& headerBitmap, const std::string& caption, int width,
                   gui::Color textColor);
  // Stores the caption as cell (row, 0) and inserts an empty list item; the list's index.
  int InsertItem(int row, const std::string& caption);
  // Stores the cell without redrawing.
  bool SetItemText(int row, int column, const std::string& caption);
  std::string GetCellText(int row, int column) const;
  void Refresh() { Invalidate(false); }
  void SetHeaderHeight(int pixels) { m_Header.SetHeight(pixels); }
  void SetItemHeight(int pixels);
  void SetHeaderText(int position, const std::string& caption) { m_Header.SetItemText(position, caption); }
  // The text colour of the column at `position`; FALSE past the inserted columns.
  bool GetColumnColor(int position, gui::Color* color) const;
  // The row font and the header's caption font; they take effect at the next paint.
  void SetFontHeight(int height);
  void SetHeaderFontHeight(int height) { m_Header.SetFontHeight(height); }
  void SetHeaderTailBitmap(const std::string& path) { m_Header.SetTailBitmap(path); }
  CSkinHeaderCtrl& GetSkinHeader() { return m_Header; }

 protected:
  int OnCreate() override;
  void OnSize(int cx, int cy) override;
  void OnPaint(gui::CDC& dc) override;
  bool OnEraseBkgnd(gui::CDC&) override { return true; }  // the paint covers everything
  void OnLButtonDown(gui::Point p) override;
  void OnLButtonUp(gui::Point p) override;
  bool OnNotify(int id, gui::NotifyHeader* hdr, gui::LRESULT* result) override;
  bool DrawItem(gui::DrawItemInfo&) override { return true; }  // rows are painted in OnPaint

 private:
  CSkinHeaderCtrl m_Header;
  int m_RowHeight = 14;
  std::vector<std::pair<int, gui::Color>> m_ColumnColors;
  std::map<int, std::map<int, std::string>> m_Cells;
  gui::CFont m_Font;
};
