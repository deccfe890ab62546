#include "ui/drop_down_list.h"

#include "ui/combo_box_extend.h"

using namespace gui;

namespace {

Rect At(int x, int y, int w, int h) { return {x, y, x + w, y + h}; }

// Enter from the queue becomes a press sent to the parent.
bool EnterToPress(CWnd& wnd, const Msg& msg) {
  if (msg.message != WM_KEYDOWN || msg.wParam != VK_RETURN) return false;
  if (wnd.GetParent()) wnd.GetParent()->SendMessage(WM_LBUTTONDOWN, 0, 0);
  return true;
}

}  // namespace

// ---- list ----

void CListBoxExtend::SetColors(Color background, Color text) {
  m_Background = background;
  m_Text = text;
}

bool CListBoxExtend::PreTranslateMessage(Msg& msg) { return EnterToPress(*this, msg); }

void CListBoxExtend::NotifyOwner() {
  if (m_Owner) m_Owner->SendMessage(WM_LBX_SELECT, 0, 0);
}

void CListBoxExtend::OnLButtonDown(Point p) {
  Invalidate(true);
  CListBox::OnLButtonDown(p);
}

void CListBoxExtend::OnLButtonUp(Point p) {
  CListBox::OnLButtonUp(p);
  if (GetCount() > 0 && GetCurSel() >= 0) m_BoxText = GetText(GetCurSel());
  NotifyOwner();
}

void CListBoxExtend::OnKeyDown(uint32_t key, uint32_t repeat) {
  int count = GetCount(), sel = GetCurSel();
  if (m_ScrollBar) {
    if (key == VK_UP) m_ScrollBar->SetPosition(sel - 1, count);
    if (key == VK_DOWN) m_ScrollBar->SetPosition(sel + 1, count);
    m_ScrollBar->UpdateThumb();
  }
  Invalidate(true);
  CListBox::OnKeyDown(key, repeat);
  NotifyOwner();
}

void CListBoxExtend::OnKeyUp(uint32_t key) {
  if (m_ScrollBar) m_ScrollBar->UpdateThumb();
  CListBox::OnKeyUp(key);
}

bool CListBoxExtend::OnEraseBkgnd(CDC& dc) {
  Rect client = GetClientRect();
  if (m_BackDirty) {
    if (m_Back.IsNull() && !m_Back.Create(client.right, client.bottom)) return true;  // zero size
    m_BackDirty = 0;
    CDC mem(m_Back);
    mem.FillSolidRect({client.left - 1, client.top, client.Width(), client.Height()}, m_Background);
  }
  if (m_Back.IsNull()) return true;
  CDC src(m_Back);
  Size size = m_Back.GetSize();
  dc.StretchBlt(client.left, client.top, client.Width(), client.Height(), src, 0, 0, size.cx, size.cy);
  return true;
}

bool CListBoxExtend::OnReflect(uint32_t msg, WPARAM w, LPARAM l, LRESULT* result) {
  if (msg == WM_CTLCOLOR) {
    auto* dc = reinterpret_cast<CDC*>(w);
    dc->SetBkMode(BkMode::Transparent);
    dc->SetTextColor(m_Text);
    static const CBrush hollow = CBrush::Hollow();
    *result = LRESULT(&hollow);
    return true;
  }
  if (msg == WM_MEASUREITEM) reinterpret_cast<MeasureItemInfo*>(l)->itemHeight = LISTBOX_ITEM_HEIGHT;
  return CListBox::OnReflect(msg, w, l, result);
}

// ---- popup ----

CListBoxExtendWnd::CListBoxExtendWnd() {
  m_List.SetOwner(this);
  m_List.SetScrollBar(&m_ScrollBar);
}

void CListBoxExtendWnd::SetSize(int width, int height) {
  m_Width = width;
  m_Height = height;
}

void CListBoxExtendWnd::SetColors(Color background, Color frame, Color text, const Color (&bar)[5]) {
  m_Background = background;
  m_Frame = frame;
  m_Text = text;
  for (int i = 0; i < 5; ++i) m_BarColors[i] = bar[i];
}

void CListBoxExtendWnd::LayoutRows(int rows) {
  const int w = m_Width, h = m_Height;
  if (rows <= 5) {
    if (!m_Created) {
      m_List.CreateWindow(this, {2, 0, w - 2, h}, LISTBOX_EXTEND_STYLE, LISTBOX_EXTEND_ID);
      m_List.MoveWindow(At(1, 0, w - 2, h + 23), true);
    } else {
      m_List.MoveWindow(At(1, 0, w - 2, h >= 40 ? h + 3 : h + 18), true);
    }
    m_List.SetBackDirty(1);
    if (!m_Created) {
      m_ScrollBar.CreateWindow(this, {0, 0, w - 4, h}, SKIN_SCROLLBAR_STYLE, SKIN_SCROLLBAR_ID);
      m_ScrollBar.SetTarget(&m_List);
      m_Created = 1;
    }
    m_ScrollBar.MoveWindow(At(w - 3, 0, 0, h), false);  // no width: hidden
    return;
  }
  if (m_Created) {
    m_List.MoveWindow(At(1, 0, w - 23, h), true);
  } else {
    m_List.CreateWindow(this, {2, 0, w - 23, h}, LISTBOX_EXTEND_STYLE, LISTBOX_EXTEND_ID);
    m_List.MoveWindow(At(1, 0, w - 23, h + 21), true);
    m_List.SetColors(m_Background, m_Text);
  }
  m_List.SetBackDirty(1);
  if (!m_Created) {
    m_ScrollBar.CreateWindow(this, {19, 0, w - 2, h}, SKIN_SCROLLBAR_STYLE, SKIN_SCROLLBAR_ID);
    m_Created = 1;
    m_ScrollBar.SetTarget(&m_List);
    m_ScrollBar.SetColors(m_BarColors[0], m_BarColors[1], m_BarColors[2], m_BarColors[3], m_BarColors[4]);
  }
  m_ScrollBar.MoveWindow(At(w - 22, 0, 21, h - 1), true);
}

int CListBoxExtendWnd::FindString(int start, const std::string& text) const {
  for (int i = 0; i < m_List.GetCount(); ++i)
    if (m_List.GetText(i) == text && (i > start || i == 0)) return i;
  return -1;
}

bool CListBoxExtendWnd::PreTranslateMessage(Msg& msg) { return EnterToPress(*this, msg); }

LRESULT CListBoxExtendWnd::WindowProc(uint32_t msg, WPARAM w, LPARAM l) {
  if (msg == WM_LBX_SELECT && m_OwnerBox) m_OwnerBox->SendMessage(WM_LBX_SELECT, 0, 0);
  return CWnd::WindowProc(msg, w, l);
}

void CListBoxExtendWnd::OnPaint(CDC& dc) {
  CPen old = dc.SelectPen(CPen::Solid(m_Frame));
  dc.Rectangle(GetClientRect());
  dc.SelectPen(old);
}
