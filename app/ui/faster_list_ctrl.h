// Owner-drawn report list of the dark skin: striped rows, a blue selection bar, cell texts
// inset 5 pixels, black grid lines, the skinned header and bitmap scroll bars in place of the
// list's own. CFileListCtrl shows the parent-folder entry ".." as a picture.
#pragma once
#include <string>

#include "gui/listview.h"
#include "ui/skin_header_ctrl.h"
#include "ui/skin_scroll_bar.h"

class CFasterListCtrl : public gui::CListCtrl {
 public:
  CFasterListCtrl();
  int InsertColumn(int column, const gui::CBitmap& headerBitmap, const std::string& caption, int width);
  void SetItemHeight(int pixels);
  void SetHeaderHeight(int pixels) { m_Header.SetHeight(pixels); }
  void ResetFonts();
  // Colour of the cell texts of rows that are not selected.
  void SetTextColor(gui::Color c) {
    m_TextColor = c;
    Invalidate();
  }
  void SetHeaderTailBitmap(const std::string& path) { m_Header.SetTailBitmap(path); }
  // Stored, lowered to the header's column count.
  void SetColumnIndex(int index);
  int GetColumnIndex() const { return m_ColumnIndex; }
  // Cuts the list's last 18 pixels away and puts the bitmap bars (children of the list's
  // parent) there. Called once the list has its final place.
  void CreateScrollBars();
  CSkinVScrollBar& GetVScrollBar() { return m_VBar; }
  CSkinHScrollBar& GetHScrollBar() { return m_HBar; }
  CSkinHeaderCtrl& GetSkinHeader() { return m_Header; }
  // Updates the thumbs of both bars.
  void PlaceScrollBars();
  // Custom-draw colours by sub-item. No message reaches it: the rows are owner-drawn.
  void OnCustomDraw(gui::NotifyHeader* hdr, gui::LRESULT* result);

 protected:
  int OnCreate() override;
  void OnSize(int cx, int cy) override;
  void OnDestroy() override;
  bool OnEraseBkgnd(gui::CDC& dc) override;
  void OnPaint(gui::CDC& dc) override;
  void OnKeyDown(uint32_t key, uint32_t repeat) override;
  void OnKeyUp(uint32_t key) override;
  bool OnNotify(int id, gui::NotifyHeader* hdr, gui::LRESULT* result) override;
  bool DrawItem(gui::DrawItemInfo& info) override;
  // Draws one cell's text into `rect` (already inset); the file list draws ".." as a picture.
  virtual void DrawCell(gui::CDC& dc, const gui::Rect& rect, const std::string& text, bool highlighted);

 private:
  CSkinHeaderCtrl m_Header;
  int m_RowHeight = 12;
  gui::Color m_TextColor = gui::Rgb(193, 198, 215);
  gui::CFont m_WideFont;    // texts with double-byte characters
  gui::CFont m_NarrowFont;  // all others
  int m_ColumnIndex = 2;
  bool m_InKey = false;
  CSkinVScrollBar m_VBar;
  CSkinHScrollBar m_HBar;
};

class CFileListCtrl : public CFasterListCtrl {
 protected:
  void DrawCell(gui::CDC& dc, const gui::Rect& rect, const std::string& text, bool highlighted) override;
};
