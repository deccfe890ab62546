// A window-less caption box drawn from a 100-pixel-wide skin bitmap holding a selected look
// (left half) and a normal look (right half), each cut into two ends and a stretched middle.
#pragma once
#include <string>

#include "gui/dc.h"

constexpr int BITMAP_ITEM_SELECTED = 4;

class CBitmapItem {
 public:
  CBitmapItem() = default;
  ~CBitmapItem() { ReleaseBitmap(); }
  CBitmapItem(const CBitmapItem&) = delete;
  CBitmapItem& operator=(const CBitmapItem&) = delete;

  // Releases the current skin (deleted when owned), then keeps `bitmap`; an owned bitmap must come
  // from new and is deleted by the item.
  bool SetBitmap(gui::CBitmap* bitmap, bool owned);
  // Loads a .bmp file as an owned skin; false when it cannot be loaded.
  bool LoadBitmap(const std::string& path);
  void SetState(int state) { m_State = state; }
  int GetState() const { return m_State; }
  void SetRect(const gui::Rect& r) { m_Rect = r; }
  void GetRect(gui::Rect* r) const { *r = m_Rect; }
  void SetText(const std::string& text) { m_Caption = text; }
  // Skin, then caption (the caller selects the caption font first).
  void Draw(gui::CDC& dc);

 private:
  void ReleaseBitmap();
  void DrawSkin(gui::CDC& dc);
  void DrawCaption(gui::CDC& dc);

  int m_State = 1;
  gui::CBitmap* m_Skin = nullptr;
  int m_Owned = 0;
  gui::Rect m_Rect;
  std::string m_Caption;
  gui::Color m_NormalText = gui::Rgb(232, 235, 237);
  gui::Color m_SelectedText = gui::Rgb(69, 165, 252);
};
