// The list of the drop-down box: a popup child window (CListBoxExtendWnd) holding a plain list
// box (CListBoxExtend) and, from six rows on, the list-box scroll bar at its right edge. Every
// selection reaches the drop-down box as WM_LBX_SELECT; the list keeps the text the box shows.
#pragma once
#include <string>

#include "gui/listbox.h"
#include "ui/skin_scroll_bar.h"

class CComboBoxExtend;

// Sent by the list to the popup and by the popup to the box whenever a selection is made.
constexpr uint32_t WM_LBX_SELECT = 0x67;
constexpr int LISTBOX_EXTEND_ID = 8880;
constexpr uint32_t LISTBOX_EXTEND_STYLE = 0x50000001;  // WS_CHILD | WS_VISIBLE | LBS_NOTIFY
constexpr int LISTBOX_ITEM_HEIGHT = 20;

class CListBoxExtend : public gui::CListBox {
 public:
  void SetOwner(gui::CWnd* owner) { m_Owner = owner; }
  void SetScrollBar(CListBoxScrollBar* bar) { m_ScrollBar = bar; }
  void SetColors(gui::Color background, gui::Color text);
  void SetBoxText(const std::string& text) { m_BoxText = text; }
  const std::string& GetBoxText() const { return m_BoxText; }
  void SetBackDirty(int dirty) { m_BackDirty = dirty; }
  int IsBackDirty() const { return m_BackDirty; }
  // Enter turns into a press sent to the parent.
  bool PreTranslateMessage(gui::Msg& msg) override;

 protected:
  void OnLButtonDown(gui::Point p) override;
  void OnLButtonUp(gui::Point p) override;
  void OnKeyDown(uint32_t key, uint32_t repeat) override;
  void OnKeyUp(uint32_t key) override;
  bool OnEraseBkgnd(gui::CDC& dc) override;
  bool OnReflect(uint32_t msg, gui::WPARAM w, gui::LPARAM l, gui::LRESULT* result) override;

 private:
  void NotifyOwner();
  gui::CWnd* m_Owner = nullptr;
  CListBoxScrollBar* m_ScrollBar = nullptr;
  int m_BackDirty = 1;
  gui::Color m_Background;
  gui::Color m_Text;
  gui::CBitmap m_Back;  // filled with the background colour; keeps the size of its first use
  std::string m_BoxText;
};

class CListBoxExtendWnd : public gui::CWnd {
 public:
  CListBoxExtendWnd();
  void SetSize(int width, int height);
  // List background, frame and list text, then the scroll bar's track, arrow, thumb, button
  // and spare colours.
  void SetColors(gui::Color background, gui::Color frame, gui::Color text, const gui::Color (&bar)[5]);
  // Creates list and scroll bar on first use and places them for `rows` rows.
  void LayoutRows(int rows);
  void SetOwnerCombo(CComboBoxExtend* box) { m_OwnerBox = box; }
  void SetListFont(const gui::CFont& font) { m_List.SetFont(font, true); }
  int AddString(const std::string& text) { return m_List.AddString(text); }
  int GetCount() const { return m_List.GetCount(); }
  int GetItemCount() const { return m_List.GetCount(); }
  void ResetContent() { m_List.ResetContent(); }
  void SetItemHeight(int height) { m_List.SetItemHeight(height); }
  // Stored only: the layout takes its rows from LayoutRows.
  void SetVisibleRows(int rows) { m_VisibleRows = rows; }
  virtual int ResetVisibleRows() { return 1; }
  int GetCurSel() const { return m_List.GetCurSel(); }
  int SetCurSel(int index) { return m_List.SetCurSel(index); }
  std::string GetText(int index) const { return m_List.GetText(index); }
  // The first item whose text equals `text` exactly and whose index is above `start` or is 0;
  // -1 when there is none.
  int FindString(int start, const std::string& text) const;
  void SetBoxText(const std::string& text) { m_List.SetBoxText(text); }
  const std::string& GetBoxText() const { return m_List.GetBoxText(); }
  void SetScrollPos(int position, int range) { m_ScrollBar.SetPosition(position, range); }
  CListBoxExtend& GetList() { return m_List; }
  CListBoxScrollBar& GetScrollBar() { return m_ScrollBar; }
  bool PreTranslateMessage(gui::Msg& msg) override;
  gui::LRESULT WindowProc(uint32_t msg, gui::WPARAM w, gui::LPARAM l) override;

 protected:
  void OnPaint(gui::CDC& dc) override;
  bool OnEraseBkgnd(gui::CDC&) override { return true; }

 private:
  CListBoxExtend m_List;
  CListBoxScrollBar m_ScrollBar;
  CComboBoxExtend* m_OwnerBox = nullptr;
  int m_Created = 0;
  gui::Color m_BarColors[5];
  gui::Color m_Background, m_Frame, m_Text;
  int m_Width = 0, m_Height = 0;
  int m_VisibleRows = 0;
};
