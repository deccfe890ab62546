#include "ui/skin_header_ctrl.h"

#include <algorithm>

#include "ui/offscreen_dc.h"
#include "ui/ui_resources.h"

using namespace gui;

CSkinHeaderCtrl::CSkinHeaderCtrl() { SetFontHeight(UI_FONT_LARGE); }

void CSkinHeaderCtrl::SetFontHeight(int height) {
  m_Font = CFont();
  m_Font.Create(height, 400, kUiFaceName);
}

bool CSkinHeaderCtrl::Attach(CListCtrl& list) {
  m_List = &list;
  CHeaderCtrl* own = list.GetHeaderCtrl();
  uint32_t style = WS_CHILD | (own->IsShown() ? WS_VISIBLE : 0);
  if (!CreateWindow(&list, own->GetRectInParent(), style, own->GetDlgCtrlID())) return false;
  Layout();
  return true;
}

void CSkinHeaderCtrl::Layout() {
  if (!m_List || !IsWindow()) return;
  Rect r{0, 0, m_List->GetClientRect().Width(), m_Height};
  m_List->GetHeaderCtrl()->MoveWindow(r);
  MoveWindow(r);
  m_List->Invalidate(true);
}

void CSkinHeaderCtrl::AddItem(int column, const CBitmap& bitmap, const std::string& caption, int value) {
  m_Items.push_back({column, caption, value, bitmap});
  Invalidate(true);
}

const SkinHeaderItem* CSkinHeaderCtrl::Find(int column) const {
  auto it = std::find_if(m_Items.begin(), m_Items.end(), [&](const SkinHeaderItem& i) { return i.column == column; });
  return it == m_Items.end() ? nullptr : &*it;
}

CBitmap CSkinHeaderCtrl::GetItemBitmap(int column) const {
  const SkinHeaderItem* i = Find(column);
  return i ? i->bitmap : CBitmap();
}

std::string CSkinHeaderCtrl::GetItemText(int column) const {
  const SkinHeaderItem* i = Find(column);
  return i ? i->caption : std::string();
}

int CSkinHeaderCtrl::GetItemValue(int column) const {
  const SkinHeaderItem* i = Find(column);
  return i ? i->value : 0;
}

void CSkinHeaderCtrl::SetItemText(int position, const std::string& caption) {
  if (position < 0 || position >= GetItemCount()) return;
  m_Items[size_t(position)].caption = caption;
  Invalidate(true);
}

void CSkinHeaderCtrl::SetHeight(int pixels) {
  m_Height = pixels;
  Layout();
}

void CSkinHeaderCtrl::SetTailBitmap(const std::string& path) {
  if (path.empty()) return;
  m_Tail = LoadDIBitmap(path);
  Invalidate(true);
}

void CSkinHeaderCtrl::OnDestroy() {
  DeleteGdiObject(m_Tail);
  CWnd::OnDestroy();
}

void CSkinHeaderCtrl::OnPaint(CDC& paintDc) {
  Rect client = GetClientRect();
  COffscreenDC dc(paintDc, client);
  dc.FillSolidRect(client, m_Background);
  CFont oldFont = dc.SelectFont(m_Font);
  BkMode oldMode = dc.SetBkMode(BkMode::Transparent);
  dc.SetTextColor(Rgb(0, 0, 0));
  CHeaderCtrl* own = m_List ? m_List->GetHeaderCtrl() : nullptr;
  int columns = own ? own->GetItemCount() : 0;
  Rect last;
  for (int i = 0; i < columns; ++i) {
    Rect r = own->GetItemRect(i);
    r.bottom = client.bottom;
    last = r;
    CBitmap bmp = GetItemBitmap(i);
    if (!bmp.IsNull()) {
      CDC src(bmp);
      Size size = bmp.GetSize();
      int inset = i == 0 ? 0 : 1;  // the gap left of later columns shows the background
      dc.StretchBlt(r.left + inset, r.top, r.Width() - inset, r.Height(), src, 0, 0, size.cx, size.cy);
    }
    std::string caption = GetItemText(i);
    Size extent = dc.GetTextExtent(caption);
    int x = std::max(r.left, r.left + (r.Width() - extent.cx) / 2);
    int y = std::max(r.top, r.top + (r.Height() - extent.cy) / 2);
    dc.ExtTextOut(x, y, nullptr, nullptr, caption);
  }
  dc.SelectFont(oldFont);
  dc.SetBkMode(oldMode);
  if (!m_Tail.IsNull() && columns > 0) {
    CDC src(m_Tail);
    Size size = m_Tail.GetSize();
    dc.StretchBlt(last.right + 1, last.top, client.Width() - last.right - 1, last.Height(), src, 0, 0, size.cx,
                  size.cy);
  }
}
