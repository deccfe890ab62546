// Report-style list view with its header control. Rows hold a text per column (or ask the owner
// through LVN_GETDISPINFO when the list has LVS_OWNERDATA) and a state (selected, focused). The
// up, down, page, home and end keys move the selection, a click selects the row under it; every
// state change of a row sends LVN_ITEMCHANGED, clicks NM_CLICK / NM_DBLCLK. Rows scroll by a top
// index below the header and sideways by a pixel offset when the columns are wider than the list
// (header and cells move together); WM_VSCROLL / WM_HSCROLL with the SB_* codes scroll it as a
// scroll bar would. Rows are drawn by the list (asking NM_CUSTOMDRAW for colours) or, with
// LVS_OWNERDRAWFIXED, by the owner through WM_DRAWITEM. A selected row is highlighted while the
// list has the focus or has LVS_SHOWSELALWAYS; a drop-highlighted row always.
#pragma once
#include <string>
#include <vector>

#include "gui/window.h"

namespace gui {

constexpr uint32_t LVS_SINGLESEL = 0x0004;
constexpr uint32_t LVS_SHOWSELALWAYS = 0x0008;
constexpr uint32_t LVS_OWNERDRAWFIXED = 0x0400;
constexpr uint32_t LVS_OWNERDATA = 0x1000;
constexpr uint32_t LVS_NOCOLUMNHEADER = 0x4000;

constexpr int LVCFMT_LEFT = 0;
constexpr int LVCFMT_RIGHT = 1;
constexpr int LVCFMT_CENTER = 2;

// The column header of a list view: one cell per column; clicking a cell sends HDN_ITEMCLICK to
// the header's parent.
class CHeaderCtrl : public CWnd {
 public:
  struct Column {
    std::string text;
    int width = 0;
    int format = LVCFMT_LEFT;
  };
  int InsertItem(int index, const Column& c);
  // Shifts the cells left by `x` pixels (the list's horizontal scroll position).
  void SetScrollOffset(int x);
  int TotalWidth() const;
  bool DeleteItem(int index);
  int GetItemCount() const { return int(m_Columns.size()); }
  const Column* GetItem(int index) const;
  bool SetItem(int index, const Column& c);
  Rect GetItemRect(int index) const;
  const char* GetClassName() const override { return "HEADER"; }

 protected:
  void OnPaint(CDC& dc) override;
  void OnLButtonDown(Point p) override;

 private:
  std::vector<Column> m_Columns;
  int m_ScrollX = 0;
};

class CListCtrl : public CWnd {
 public:
  // Columns.
  int InsertColumn(int index, const std::string& text, int format = LVCFMT_LEFT, int width = 80);
  bool DeleteColumn(int index);
  int GetColumnCount() const { return m_Header.GetItemCount(); }
  int GetColumnWidth(int index) const;
  bool SetColumnWidth(int index, int width);
  CHeaderCtrl* GetHeaderCtrl() { return &m_Header; }

  // Rows.
  int InsertItem(int index, const std::string& text);  // -1 or past the end appends
  bool SetItemText(int item, int subItem, const std::string& text);
  std::string GetItemText(int item, int subItem) const;
  bool DeleteItem(int index);
  void DeleteAllItems();
  int GetItemCount() const;
  void SetItemCount(int count);  // LVS_OWNERDATA lists: the number of rows
  bool SetItemData(int item, uintptr_t data);
  uintptr_t GetItemData(int item) const;

  // Selection and focus.
  bool SetItemState(int item, uint32_t state, uint32_t mask);
  uint32_t GetItemState(int item, uint32_t mask) const;
  int GetNextSelected(int after = -1) const;  // -1 when none
  int GetSelectionMark() const { return m_Focus; }

  // Scrolling and geometry.
  int GetTopIndex() const { return m_Top; }
  bool EnsureVisible(int item);
  // Scrolls by dx pixels sideways and dy pixels down (rounded to whole rows), within the limits.
  void Scroll(int dx, int dy);
  // Scroll position and limit: vertical in rows (top index, item count - rows per page),
  // horizontal in pixels (offset, column width beyond the client width); limits are at least 0.
  int GetScrollPos(bool vertical) const;
  int GetScrollLimit(bool vertical) const;
  int GetCountPerPage() const;
  int GetRowHeight() const;
  void SetRowHeight(int height);
  Rect GetItemRect(int item) const;                  // client coordinates; empty when scrolled out
  Rect GetSubItemRect(int item, int subItem) const;  // the cell, moved with the horizontal scroll
  int HitTest(Point client) const;                   // -1 outside the rows

  // Colours.
  void SetBkColor(Color c) {
    m_Bk = c;
    Invalidate();
  }
  void SetTextColor(Color c) {
    m_Text = c;
    Invalidate();
  }
  void SetTextBkColor(Color c) {
    m_TextBk = c;
    Invalidate();
  }
  void SetSelectionColors(Color text, Color back) {
    m_SelText = text;
    m_SelBk = back;
    Invalidate();
  }

  LRESULT WindowProc(uint32_t msg, WPARAM w, LPARAM l) override;
  const char* GetClassName() const override { return "LISTVIEW"; }

 protected:
  int OnCreate() override;
  void OnSize(int cx, int cy) override;
  void OnPaint(CDC& dc) override;
  void OnKeyDown(uint32_t key, uint32_t repeat) override;
  void OnLButtonDown(Point p) override;
  void OnLButtonDblClk(Point p) override;
  void OnSetFocus(CWnd* old) override { Invalidate(); }
  void OnKillFocus(CWnd* next) override { Invalidate(); }
  bool OnNotify(int id, NotifyHeader* hdr, LRESULT* result) override;
  // Draws one row of an owner-drawn list; false leaves it to the parent (OnDrawItem).
  virtual bool DrawItem(DrawItemInfo& info) { return false; }
  bool OnReflect(uint32_t msg, WPARAM w, LPARAM l, LRESULT* result) override;

 private:
  struct Row {
    std::vector<std::string> texts;
    uintptr_t data = 0;
    uint32_t state = 0;
  };
  void SelectOnly(int item);
  void ChangeState(int item, uint32_t newState);
  int HeaderHeight() const;
  std::string RowText(int item, int subItem) const;

  CHeaderCtrl m_Header;
  std::vector<Row> m_Rows;
  int m_VirtualCount = 0;
  std::vector<uint32_t> m_VirtualState;  // LVS_OWNERDATA: state per row
  int m_Top = 0;
  int m_ScrollX = 0;
  int m_Focus = -1;
  int m_RowHeight = 0;  // 0: font height + 4
  Color m_Bk = Rgb(255, 255, 255);
  Color m_Text = Rgb(0, 0, 0);
  Color m_TextBk = Rgb(255, 255, 255);
  Color m_SelText = Rgb(255, 255, 255);
  Color m_SelBk = Rgb(0, 0, 200);
};

}  // namespace gui
