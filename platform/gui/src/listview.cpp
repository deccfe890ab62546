#include "gui/listview.h"

#include <algorithm>

#include "control_paint.h"

namespace gui {

namespace {
constexpr int kHeaderId = 0;
constexpr int kCellMargin = 4;

uint32_t AlignFormat(int fmt) { return fmt == LVCFMT_RIGHT ? DT_RIGHT : fmt == LVCFMT_CENTER ? DT_CENTER : DT_LEFT; }
}  // namespace

// ---- header --------------------------------------------------------------------------------

int CHeaderCtrl::InsertItem(int index, const Column& c) {
  if (index < 0 || index > GetItemCount()) index = GetItemCount();
  m_Columns.insert(m_Columns.begin() + index, c);
  Invalidate();
  return index;
}

bool CHeaderCtrl::DeleteItem(int index) {
  if (index < 0 || index >= GetItemCount()) return false;
  m_Columns.erase(m_Columns.begin() + index);
  Invalidate();
  return true;
}

const CHeaderCtrl::Column* CHeaderCtrl::GetItem(int index) const {
  return index >= 0 && index < GetItemCount() ? &m_Columns[size_t(index)] : nullptr;
}

bool CHeaderCtrl::SetItem(int index, const Column& c) {
  if (index < 0 || index >= GetItemCount()) return false;
  m_Columns[size_t(index)] = c;
  Invalidate();
  return true;
}

void CHeaderCtrl::SetScrollOffset(int x) {
  if (x == m_ScrollX) return;
  m_ScrollX = x;
  Invalidate();
}

int CHeaderCtrl::TotalWidth() const {
  int w = 0;
  for (const Column& c : m_Columns) w += c.width;
  return w;
}

Rect CHeaderCtrl::GetItemRect(int index) const {
  int x = -m_ScrollX;
  for (int i = 0; i < index && i < GetItemCount(); ++i) x += m_Columns[size_t(i)].width;
  int w = index >= 0 && index < GetItemCount() ? m_Columns[size_t(index)].width : 0;
  return {x, 0, x + w, GetClientRect().Height()};
}

void CHeaderCtrl::OnPaint(CDC& dc) {
  Rect client = GetClientRect();
  dc.FillSolidRect(client, kFaceColor);
  dc.SetBkMode(BkMode::Transparent);
  dc.SetTextColor(Rgb(0, 0, 0));
  for (int i = 0; i < GetItemCount(); ++i) {
    Rect r = GetItemRect(i);
    DrawBevel(dc, r, false);
    Rect t = r.Inflate(-kCellMargin, 0);
    dc.DrawText(m_Columns[size_t(i)].text, &t, AlignFormat(m_Columns[size_t(i)].format) | DT_VCENTER | DT_SINGLELINE);
  }
}

void CHeaderCtrl::OnLButtonDown(Point p) {
  for (int i = 0; i < GetItemCount(); ++i)
    if (GetItemRect(i).Contains(p)) {
      HeaderNotify n;
      n.item = i;
      NotifyParent(&n.hdr, HDN_ITEMCLICK);
      return;
    }
}

// ---- list view -----------------------------------------------------------------------------

int CListCtrl::OnCreate() {
  uint32_t style = WS_VISIBLE;
  if (GetStyle() & LVS_NOCOLUMNHEADER) style = 0;
  int h = GetFont().Height() + 6;
  return m_Header.CreateWindow(this, {0, 0, GetClientRect().Width(), h}, style, kHeaderId) ? 0 : -1;
}

void CListCtrl::OnSize(int cx, int cy) { m_Header.MoveWindow({0, 0, cx, m_Header.GetClientRect().Height()}); }

int CListCtrl::HeaderHeight() const { return m_Header.IsShown() ? m_Header.GetClientRect().Height() : 0; }

int CListCtrl::InsertColumn(int index, const std::string& text, int format, int width) {
  int at = m_Header.InsertItem(index, {text, width, format});
  for (Row& r : m_Rows) r.texts.insert(r.texts.begin() + std::min<size_t>(size_t(at), r.texts.size()), std::string());
  Invalidate();
  return at;
}

bool CListCtrl::DeleteColumn(int index) {
  if (!m_Header.DeleteItem(index)) return false;
  for (Row& r : m_Rows)
    if (size_t(index) < r.texts.size()) r.texts.erase(r.texts.begin() + index);
  Invalidate();
  return true;
}

int CListCtrl::GetColumnWidth(int index) const {
  const CHeaderCtrl::Column* c = m_Header.GetItem(index);
  return c ? c->width : 0;
}

bool CListCtrl::SetColumnWidth(int index, int width) {
  const CHeaderCtrl::Column* c = m_Header.GetItem(index);
  if (!c) return false;
  CHeaderCtrl::Column copy = *c;
  copy.width = width;
  Invalidate();
  return m_Header.SetItem(index, copy);
}

int CListCtrl::InsertItem(int index, const std::string& text) {
  if (GetStyle() & LVS_OWNERDATA) return -1;
  if (index < 0 || index > int(m_Rows.size())) index = int(m_Rows.size());
  Row row;
  row.texts.resize(size_t(std::max(1, GetColumnCount())));
  row.texts[0] = text;
  m_Rows.insert(m_Rows.begin() + index, row);
  if (m_Focus >= index) ++m_Focus;
  Invalidate();
  return index;
}

bool CListCtrl::SetItemText(int item, int subItem, const std::string& text) {
  if (item < 0 || item >= int(m_Rows.size()) || subItem < 0) return false;
  std::vector<std::string>& texts = m_Rows[size_t(item)].texts;
  if (size_t(subItem) >= texts.size()) texts.resize(size_t(subItem) + 1);
  texts[size_t(subItem)] = text;
  Rect r = GetItemRect(item);
  InvalidateRect(&r);
  return true;
}

std::string CListCtrl::GetItemText(int item, int subItem) const { return RowText(item, subItem); }

std::string CListCtrl::RowText(int item, int subItem) const {
  if (GetStyle() & LVS_OWNERDATA) {
    if (item < 0 || item >= m_VirtualCount || !GetParent()) return {};
    ListViewDispInfo info;
    info.item = item;
    info.subItem = subItem;
    const_cast<CListCtrl*>(this)->NotifyParent(&info.hdr, LVN_GETDISPINFO);
    return info.text ? info.text : "";
  }
  if (item < 0 || item >= int(m_Rows.size())) return {};
  const std::vector<std::string>& texts = m_Rows[size_t(item)].texts;
  return subItem >= 0 && size_t(subItem) < texts.size() ? texts[size_t(subItem)] : std::string();
}

bool CListCtrl::DeleteItem(int index) {
  if (index < 0 || index >= int(m_Rows.size())) return false;
  m_Rows.erase(m_Rows.begin() + index);
  if (m_Focus == index) m_Focus = -1;
  else if (m_Focus > index) --m_Focus;
  m_Top = std::clamp(m_Top, 0, std::max(0, GetItemCount() - 1));
  Invalidate();
  return true;
}

void CListCtrl::DeleteAllItems() {
  m_Rows.clear();
  m_VirtualCount = 0;
  m_VirtualState.clear();
  m_Top = 0;
  m_Focus = -1;
  Invalidate();
}

int CListCtrl::GetItemCount() const { return (GetStyle() & LVS_OWNERDATA) ? m_VirtualCount : int(m_Rows.size()); }

void CListCtrl::SetItemCount(int count) {
  if (!(GetStyle() & LVS_OWNERDATA)) return;
  m_VirtualCount = std::max(0, count);
  m_VirtualState.resize(size_t(m_VirtualCount));
  if (m_Focus >= m_VirtualCount) m_Focus = -1;
  m_Top = std::clamp(m_Top, 0, std::max(0, m_VirtualCount - 1));
  Invalidate();
}

bool CListCtrl::SetItemData(int item, uintptr_t data) {
  if (item < 0 || item >= int(m_Rows.size())) return false;
  m_Rows[size_t(item)].data = data;
  return true;
}

uintptr_t CListCtrl::GetItemData(int item) const {
  return item >= 0 && item < int(m_Rows.size()) ? m_Rows[size_t(item)].data : 0;
}

uint32_t CListCtrl::GetItemState(int item, uint32_t mask) const {
  if (item < 0 || item >= GetItemCount()) return 0;
  uint32_t state = (GetStyle() & LVS_OWNERDATA) ? m_VirtualState[size_t(item)] : m_Rows[size_t(item)].state;
  return state & mask;
}

void CListCtrl::ChangeState(int item, uint32_t newState) {
  uint32_t& state = (GetStyle() & LVS_OWNERDATA) ? m_VirtualState[size_t(item)] : m_Rows[size_t(item)].state;
  if (state == newState) return;
  ListViewChange change;
  change.item = item;
  change.oldState = state;
  change.newState = newState;
  state = newState;
  if (newState & LVIS_FOCUSED) m_Focus = item;
  Rect r = GetItemRect(item);
  InvalidateRect(&r);
  NotifyParent(&change.hdr, LVN_ITEMCHANGED);
}

bool CListCtrl::SetItemState(int item, uint32_t state, uint32_t mask) {
  if (item < -1 || item >= GetItemCount()) return false;
  int first = item < 0 ? 0 : item, last = item < 0 ? GetItemCount() - 1 : item;
  for (int i = first; i <= last; ++i) {
    uint32_t cur = GetItemState(i, ~0u);
    // Single selection: selecting a row clears the others; one row has the focus.
    if ((GetStyle() & LVS_SINGLESEL) && (mask & state & LVIS_SELECTED))
      for (int j = 0; j < GetItemCount(); ++j)
        if (j != i && GetItemState(j, LVIS_SELECTED)) ChangeState(j, GetItemState(j, ~0u) & ~LVIS_SELECTED);
    if (mask & state & LVIS_FOCUSED && m_Focus >= 0 && m_Focus != i)
      ChangeState(m_Focus, GetItemState(m_Focus, ~0u) & ~LVIS_FOCUSED);
    ChangeState(i, (cur & ~mask) | (state & mask));
  }
  return true;
}

int CListCtrl::GetNextSelected(int after) const {
  for (int i = after + 1; i < GetItemCount(); ++i)
    if (GetItemState(i, LVIS_SELECTED)) return i;
  return -1;
}

int CListCtrl::GetRowHeight() const { return m_RowHeight > 0 ? m_RowHeight : GetFont().Height() + 4; }

void CListCtrl::SetRowHeight(int height) {
  m_RowHeight = std::max(1, height);
  Invalidate();
}

int CListCtrl::GetCountPerPage() const {
  return std::max(1, (GetClientRect().Height() - HeaderHeight()) / GetRowHeight());
}

Rect CListCtrl::GetItemRect(int item) const {
  if (item < m_Top || item >= GetItemCount()) return {};
  int y = HeaderHeight() + (item - m_Top) * GetRowHeight();
  if (y >= GetClientRect().Height()) return {};
  return {0, y, GetClientRect().Width(), y + GetRowHeight()};
}

int CListCtrl::HitTest(Point p) const {
  if (!GetClientRect().Contains(p) || p.y < HeaderHeight()) return -1;
  int item = m_Top + (p.y - HeaderHeight()) / GetRowHeight();
  return item < GetItemCount() ? item : -1;
}

bool CListCtrl::EnsureVisible(int item) {
  if (item < 0 || item >= GetItemCount()) return false;
  int page = GetCountPerPage();
  int top = m_Top;
  if (item < top) top = item;
  else if (item >= top + page) top = item - page + 1;
  if (top != m_Top) {
    m_Top = top;
    Invalidate();
  }
  return true;
}

int CListCtrl::GetScrollLimit(bool vertical) const {
  if (vertical) return std::max(0, GetItemCount() - GetCountPerPage());
  return std::max(0, m_Header.TotalWidth() - GetClientRect().Width());
}

int CListCtrl::GetScrollPos(bool vertical) const { return vertical ? m_Top : m_ScrollX; }

void CListCtrl::Scroll(int dx, int dy) {
  int top = std::clamp(m_Top + dy / GetRowHeight(), 0, GetScrollLimit(true));
  int x = std::clamp(m_ScrollX + dx, 0, GetScrollLimit(false));
  if (top == m_Top && x == m_ScrollX) return;
  m_Top = top;
  m_ScrollX = x;
  m_Header.SetScrollOffset(x);
  Invalidate();
}

Rect CListCtrl::GetSubItemRect(int item, int subItem) const {
  Rect row = GetItemRect(item);
  Rect cell = m_Header.GetItemRect(subItem);
  if (row.IsEmpty() || cell.IsEmpty()) return {};
  return {cell.left, row.top, cell.right, row.bottom};
}

void CListCtrl::SelectOnly(int item) {
  if (GetItemCount() == 0) return;
  item = std::clamp(item, 0, GetItemCount() - 1);
  for (int j = 0; j < GetItemCount(); ++j)
    if (j != item && GetItemState(j, LVIS_SELECTED)) ChangeState(j, GetItemState(j, ~0u) & ~LVIS_SELECTED);
  SetItemState(item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  EnsureVisible(item);
}

LRESULT CListCtrl::WindowProc(uint32_t msg, WPARAM w, LPARAM l) {
  if (msg == WM_GETDLGCODE) return DLGC_WANTARROWS;
  if (msg == WM_VSCROLL || msg == WM_HSCROLL) {
    bool vertical = msg == WM_VSCROLL;
    // Vertical steps are rows, sideways steps pixels: a line is 10 pixels, a page the width.
    int line = vertical ? GetRowHeight() : 10;
    int page = vertical ? GetCountPerPage() * GetRowHeight() : GetClientRect().Width();
    int unit = vertical ? GetRowHeight() : 1;
    int delta = 0;
    switch (LowWord(w) & 0xFFFF) {
      case SB_LINEUP: delta = -line; break;
      case SB_LINEDOWN: delta = line; break;
      case SB_PAGEUP: delta = -page; break;
      case SB_PAGEDOWN: delta = page; break;
      case SB_THUMBPOSITION:
      case SB_THUMBTRACK: delta = (HighWord(w) - GetScrollPos(vertical)) * unit; break;
      case SB_TOP: delta = -GetScrollPos(vertical) * unit; break;
      case SB_BOTTOM: delta = (GetScrollLimit(vertical) - GetScrollPos(vertical)) * unit; break;
      default: break;
    }
    if (vertical) Scroll(0, delta);
    else Scroll(delta, 0);
    return 0;
  }
  return CWnd::WindowProc(msg, w, l);
}

void CListCtrl::OnKeyDown(uint32_t key, uint32_t repeat) {
  int page = GetCountPerPage();
  int cur = m_Focus < 0 ? m_Top : m_Focus;
  switch (key) {
    case VK_UP: SelectOnly(m_Focus < 0 ? cur : cur - 1); break;
    case VK_DOWN: SelectOnly(m_Focus < 0 ? cur : cur + 1); break;
    case VK_PRIOR: SelectOnly(cur - (page - 1)); break;
    case VK_NEXT: SelectOnly(cur + (page - 1)); break;
    case VK_HOME: SelectOnly(0); break;
    case VK_END: SelectOnly(GetItemCount() - 1); break;
    default: break;
  }
}

void CListCtrl::OnLButtonDown(Point p) {
  SetFocus();
  int item = HitTest(p);
  if (item >= 0) SelectOnly(item);
  NotifyHeader n;
  NotifyParent(&n, NM_CLICK);
}

void CListCtrl::OnLButtonDblClk(Point p) {
  OnLButtonDown(p);
  NotifyHeader n;
  NotifyParent(&n, NM_DBLCLK);
}

bool CListCtrl::OnNotify(int id, NotifyHeader* hdr, LRESULT* result) {
  // Header notifications go on to the list's parent.
  if (hdr->hwndFrom == m_Header.GetHandle() && GetParent()) {
    *result = GetParent()->SendMessage(WM_NOTIFY, WPARAM(id), LPARAM(hdr));
    return true;
  }
  return false;
}

bool CListCtrl::OnReflect(uint32_t msg, WPARAM w, LPARAM l, LRESULT* result) {
  if (msg != WM_DRAWITEM) return false;
  *result = 1;
  return DrawItem(*reinterpret_cast<DrawItemInfo*>(l));
}

void CListCtrl::OnPaint(CDC& dc) {
  Rect client = GetClientRect();
  int headerH = HeaderHeight();
  dc.FillSolidRect({0, headerH, client.right, client.bottom}, m_Bk);
  dc.SetBkMode(BkMode::Transparent);
  bool owner = (GetStyle() & LVS_OWNERDRAWFIXED) != 0;
  for (int i = m_Top; i < GetItemCount(); ++i) {
    Rect row = GetItemRect(i);
    if (row.IsEmpty()) break;
    bool selected = GetItemState(i, LVIS_SELECTED) != 0;
    bool highlighted = GetItemState(i, LVIS_DROPHILITED) != 0 ||
                       (selected && (GetFocus() == this || (GetStyle() & LVS_SHOWSELALWAYS)));
    if (owner) {
      DrawItemInfo info;
      info.kind = OwnerDrawKind::ListView;
      info.ctlId = GetDlgCtrlID();
      info.itemId = i;
      info.itemState = selected ? ODS_SELECTED : 0;
      info.hwndItem = GetHandle();
      info.dc = &dc;
      info.rcItem = row;
      info.itemData = GetItemData(i);
      if (GetParent()) GetParent()->SendMessage(WM_DRAWITEM, WPARAM(GetDlgCtrlID()), LPARAM(&info));
      continue;
    }
    ListViewCustomDraw cd;
    cd.item = i;
    cd.dc = &dc;
    cd.rcItem = row;
    cd.textColor = highlighted ? m_SelText : m_Text;
    cd.backColor = highlighted ? m_SelBk : m_TextBk;
    NotifyParent(&cd.hdr, NM_CUSTOMDRAW);
    dc.FillSolidRect(row, cd.backColor);
    dc.SetTextColor(cd.textColor);
    for (int c = 0; c < GetColumnCount(); ++c) {
      Rect cell = m_Header.GetItemRect(c);
      Rect t{cell.left + kCellMargin, row.top, cell.right - kCellMargin, row.bottom};
      const CHeaderCtrl::Column* col = m_Header.GetItem(c);
      dc.DrawText(RowText(i, c), &t, AlignFormat(col->format) | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    }
  }
}

}  // namespace gui
