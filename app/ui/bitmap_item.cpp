#include "ui/bitmap_item.h"

#include "ui/ui_resources.h"

using namespace gui;

bool CBitmapItem::SetBitmap(CBitmap* bitmap, bool owned) {
  ReleaseBitmap();
  m_Skin = bitmap;
  m_Owned = owned;
  return true;
}

bool CBitmapItem::LoadBitmap(const std::string& path) {
  CBitmap loaded = LoadDIBitmap(path);
  if (loaded.IsNull()) return false;
  return SetBitmap(new CBitmap(loaded), true);
}

void CBitmapItem::ReleaseBitmap() {
  if (m_Owned) delete m_Skin;
  m_Skin = nullptr;
  m_Owned = 0;
}

void CBitmapItem::Draw(CDC& dc) {
  DrawSkin(dc);
  DrawCaption(dc);
}

void CBitmapItem::DrawSkin(CDC& dc) {
  if (!m_Skin || m_Skin->IsNull()) return;
  CDC mem;
  CBitmap old = mem.SelectBitmap(*m_Skin);
  bool selected = m_State == BITMAP_ITEM_SELECTED;
  int x0 = selected ? 0 : 50;
  int sh = selected ? 38 : 40;
  const Rect& r = m_Rect;
  int h = r.Height();
  dc.StretchBlt(r.left, r.top, 10, h, mem, x0, 0, 10, sh);
  dc.StretchBlt(r.left + 10, r.top, r.Width() - 20, h, mem, x0 + 10, 0, 30, sh);
  dc.StretchBlt(r.right - 10, r.top, 10, h, mem, x0 + 40, 0, 10, sh);
  mem.SelectBitmap(old);
}

void CBitmapItem::DrawCaption(CDC& dc) {
  BkMode oldMode = dc.SetBkMode(BkMode::Transparent);
  Color oldColor = dc.SetTextColor(m_State == BITMAP_ITEM_SELECTED ? m_SelectedText : m_NormalText);
  Rect r = m_Rect;
  dc.DrawText(m_Caption, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
  dc.SetTextColor(oldColor);
  dc.SetBkMode(oldMode);
}
