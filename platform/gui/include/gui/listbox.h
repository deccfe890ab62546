// List box: a column of texts with one selected item, scrolled by a top index. The arrow, page,
// home and end keys move the selection and keep it in view; a click selects. With LBS_NOTIFY
// the parent gets LBN_SELCHANGE (and LBN_DBLCLK); owner-drawn list boxes ask the parent for the
// item height once (WM_MEASUREITEM) and draw each item through WM_DRAWITEM.
#pragma once
#include <string>
#include <vector>

#include "gui/window.h"

namespace gui {

constexpr uint32_t LBS_NOTIFY = 0x0001;
constexpr uint32_t LBS_OWNERDRAWFIXED = 0x0010;
constexpr int LB_ERR = -1;

class CListBox : public CWnd {
 public:
  int AddString(const std::string& text);                // index of the new item
  int InsertString(int index, const std::string& text);  // -1 appends; LB_ERR when out of range
  int DeleteString(int index);                           // remaining count or LB_ERR
  void ResetContent();
  int GetCount() const { return int(m_Items.size()); }
  int GetCurSel() const { return m_Sel; }
  int SetCurSel(int index);  // -1 clears; LB_ERR when out of range (the selection is cleared)
  std::string GetText(int index) const;
  int SetItemData(int index, uintptr_t data);
  uintptr_t GetItemData(int index) const;
  int GetTopIndex() const { return m_Top; }
  int SetTopIndex(int index);
  int GetItemHeight() const;
  void SetItemHeight(int height);
  Rect GetItemRect(int index) const;
  int VisibleCount() const;
  int ItemFromPoint(Point client) const;  // LB_ERR outside the items
  const char* GetClassName() const override { return "LISTBOX"; }
  CtlColorKind GetCtlColorKind() const override { return CtlColorKind::ListBox; }
  LRESULT WindowProc(uint32_t msg, WPARAM w, LPARAM l) override;

 protected:
  void OnPaint(CDC& dc) override;
  void OnKeyDown(uint32_t key, uint32_t repeat) override;
  void OnLButtonDown(Point p) override;
  void OnLButtonDblClk(Point p) override;
  void OnSetFocus(CWnd* old) override { Invalidate(); }
  void OnKillFocus(CWnd* next) override { Invalidate(); }

 private:
  struct Item {
    std::string text;
    uintptr_t data = 0;
  };
  void SelectByUser(int index);
  void EnsureVisible(int index);
  std::vector<Item> m_Items;
  int m_Sel = -1;
  int m_Top = 0;
  mutable int m_ItemHeight = 0;  // 0 until measured
};

}  // namespace gui
