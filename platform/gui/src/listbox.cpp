#include "gui/listbox.h"

#include <algorithm>

#include "control_paint.h"

namespace gui {

int CListBox::AddString(const std::string& text) { return InsertString(-1, text); }

int CListBox::InsertString(int index, const std::string& text) {
  if (index < -1 || index > GetCount()) return LB_ERR;
  if (index == -1) index = GetCount();
  m_Items.insert(m_Items.begin() + index, Item{text, 0});
  if (m_Sel >= index) ++m_Sel;
  Invalidate();
  return index;
}

int CListBox::DeleteString(int index) {
  if (index < 0 || index >= GetCount()) return LB_ERR;
  m_Items.erase(m_Items.begin() + index);
  if (m_Sel == index) m_Sel = -1;
  else if (m_Sel > index) --m_Sel;
  m_Top = std::clamp(m_Top, 0, std::max(0, GetCount() - 1));
  Invalidate();
  return GetCount();
}

void CListBox::ResetContent() {
  m_Items.clear();
  m_Sel = -1;
  m_Top = 0;
  Invalidate();
}

int CListBox::SetCurSel(int index) {
  if (index < -1 || index >= GetCount()) {
    m_Sel = -1;
    Invalidate();
    return LB_ERR;
  }
  m_Sel = index;
  if (index >= 0) EnsureVisible(index);
  Invalidate();
  return index;
}

std::string CListBox::GetText(int index) const {
  return index >= 0 && index < GetCount() ? m_Items[size_t(index)].text : std::string();
}

int CListBox::SetItemData(int index, uintptr_t data) {
  if (index < 0 || index >= GetCount()) return LB_ERR;
  m_Items[size_t(index)].data = data;
  return 0;
}

uintptr_t CListBox::GetItemData(int index) const {
  return index >= 0 && index < GetCount() ? m_Items[size_t(index)].data : uintptr_t(LB_ERR);
}

int CListBox::SetTopIndex(int index) {
  if (index < 0 || (index >= GetCount() && GetCount() > 0)) return LB_ERR;
  m_Top = index;
  Invalidate();
  return 0;
}

int CListBox::GetItemHeight() const {
  if (m_ItemHeight == 0) {
    MeasureItemInfo info;
    info.ctlId = GetDlgCtrlID();
    info.itemHeight = GetFont().Height() + 2;
    if ((GetStyle() & LBS_OWNERDRAWFIXED) && GetParent())
      GetParent()->SendMessage(WM_MEASUREITEM, WPARAM(GetDlgCtrlID()), LPARAM(&info));
    m_ItemHeight = std::max(1, info.itemHeight);
  }
  return m_ItemHeight;
}

void CListBox::SetItemHeight(int height) {
  m_ItemHeight = std::max(1, height);
  Invalidate();
}

int CListBox::VisibleCount() const { return std::max(1, GetClientRect().Height() / GetItemHeight()); }

Rect CListBox::GetItemRect(int index) const {
  int h = GetItemHeight();
  int y = (index - m_Top) * h;
  return {0, y, GetClientRect().Width(), y + h};
}

int CListBox::ItemFromPoint(Point p) const {
  if (!GetClientRect().Contains(p)) return LB_ERR;
  int index = m_Top + p.y / GetItemHeight();
  return index < GetCount() ? index : LB_ERR;
}

void CListBox::EnsureVisible(int index) {
  int visible = VisibleCount();
  if (index < m_Top) m_Top = index;
  else if (index >= m_Top + visible) m_Top = index - visible + 1;
}

void CListBox::SelectByUser(int index) {
  if (GetCount() == 0) return;
  index = std::clamp(index, 0, GetCount() - 1);
  EnsureVisible(index);
  Invalidate();
  if (index == m_Sel) return;
  m_Sel = index;
  if (GetStyle() & LBS_NOTIFY) NotifyParent(LBN_SELCHANGE);
}

LRESULT CListBox::WindowProc(uint32_t msg, WPARAM w, LPARAM l) {
  if (msg == WM_GETDLGCODE) return DLGC_WANTARROWS;
  if (msg == WM_SETFONT) m_ItemHeight = 0;
  return CWnd::WindowProc(msg, w, l);
}

void CListBox::OnKeyDown(uint32_t key, uint32_t repeat) {
  int page = VisibleCount();
  int cur = m_Sel < 0 ? m_Top : m_Sel;
  switch (key) {
    case VK_UP: SelectByUser(m_Sel < 0 ? cur : cur - 1); break;
    case VK_DOWN: SelectByUser(m_Sel < 0 ? cur : cur + 1); break;
    case VK_PRIOR: SelectByUser(cur - (page - 1)); break;
    case VK_NEXT: SelectByUser(cur + (page - 1)); break;
    case VK_HOME: SelectByUser(0); break;
    case VK_END: SelectByUser(GetCount() - 1); break;
    default: break;
  }
}

void CListBox::OnLButtonDown(Point p) {
  SetFocus();
  int index = ItemFromPoint(p);
  if (index != LB_ERR) SelectByUser(index);
}

void CListBox::OnLButtonDblClk(Point p) {
  OnLButtonDown(p);
  if ((GetStyle() & LBS_NOTIFY) && ItemFromPoint(p) != LB_ERR) NotifyParent(LBN_DBLCLK);
}

void CListBox::OnPaint(CDC& dc) {
  Rect client = GetClientRect();
  dc.SetTextColor(Rgb(0, 0, 0));
  dc.SetBkColor(Rgb(255, 255, 255));
  const CBrush* brush = nullptr;
  if (GetParent())
    brush = reinterpret_cast<const CBrush*>(GetParent()->SendMessage(WM_CTLCOLOR, WPARAM(&dc), LPARAM(GetHandle())));
  Color text = dc.GetTextColor();
  if (brush) dc.FillRect(client, *brush);
  else dc.FillSolidRect(client, dc.GetBkColor());
  bool owner = (GetStyle() & LBS_OWNERDRAWFIXED) != 0;
  bool focused = GetFocus() == this;
  dc.SetBkMode(BkMode::Transparent);
  for (int i = m_Top; i < GetCount(); ++i) {
    Rect r = GetItemRect(i);
    if (r.top >= client.bottom) break;
    if (owner) {
      DrawItemInfo info;
      info.kind = OwnerDrawKind::ListBox;
      info.ctlId = GetDlgCtrlID();
      info.itemId = i;
      info.itemState = (i == m_Sel ? ODS_SELECTED : 0) | (i == m_Sel && focused ? ODS_FOCUS : 0);
      info.hwndItem = GetHandle();
      info.dc = &dc;
      info.rcItem = r;
      info.itemData = m_Items[size_t(i)].data;
      if (GetParent()) GetParent()->SendMessage(WM_DRAWITEM, WPARAM(GetDlgCtrlID()), LPARAM(&info));
      continue;
    }
    if (i == m_Sel) dc.FillSolidRect(r, Rgb(0, 0, 200));
    dc.SetTextColor(i == m_Sel ? Rgb(255, 255, 255) : text);
    Rect t = r.Inflate(-2, 0);
    dc.DrawText(m_Items[size_t(i)].text, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if (i == m_Sel && focused) DrawFocusFrame(dc, r);
  }
  if (GetStyle() & WS_BORDER) DrawBevel(dc, client, true);
}

}  // namespace gui
