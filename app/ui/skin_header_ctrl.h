// The column header of the skinned lists: each column painted from a bitmap with a centred
// caption, at a fixed height, on a dark background. It lies over the list's own header (same
// place, same column geometry) and keeps that header at its height.
#pragma once
#include <string>
#include <vector>

#include "gui/listview.h"

struct SkinHeaderItem {
  int column = 0;
  std::string caption;
  int value = 0;
  gui::CBitmap bitmap;  // may be null: the background shows
};

class CSkinHeaderCtrl : public gui::CWnd {
 public:
  CSkinHeaderCtrl();
  // Lays itself over `list`'s header and sets that header to the current height.
  bool Attach(gui::CListCtrl& list);
  // Places the header again after the height or the list's size changed.
  void Layout();

  void AddItem(int column, const gui::CBitmap& bitmap, const std::string& caption, int value);
  int GetItemCount() const { return int(m_Items.size()); }
  // Of the first entry with that column number: null, "" and 0 when there is none.
  gui::CBitmap GetItemBitmap(int column) const;
  std::string GetItemText(int column) const;
  int GetItemValue(int column) const;
  // Replaces the caption at `position`; positions past the entries are ignored.
  void SetItemText(int position, const std::string& caption);
  void SetHeight(int pixels);
  int GetHeight() const { return m_Height; }
  // Loads a bitmap file painted right of the last column; an empty path changes nothing.
  void SetTailBitmap(const std::string& path);
  // Take effect at the next paint.
  void SetFontHeight(int height);
  void SetBkColor(gui::Color c) { m_Background = c; }

 protected:
  void OnPaint(gui::CDC& dc) override;
  bool OnEraseBkgnd(gui::CDC&) override { return true; }
  void OnLButtonDblClk(gui::Point) override {}  // a double click on a divider does nothing
  void OnDestroy() override;

 private:
  const SkinHeaderItem* Find(int column) const;

  gui::CListCtrl* m_List = nullptr;
  std::vector<SkinHeaderItem> m_Items;
  int m_Height = 40;
  gui::Color m_Background = gui::Rgb(12, 14, 16);
  gui::CBitmap m_Tail;
  gui::CFont m_Font;
};
