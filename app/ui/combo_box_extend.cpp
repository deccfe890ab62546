#include "ui/combo_box_extend.h"

#include "foundation/module_paths.h"
#include "ui/offscreen_dc.h"
#include "ui/ui_resources.h"

using namespace gui;

void CComboSkin::SetListColors(Color track, Color arrow, Color thumb, Color button, Color spare) {
  words[0] = track;
  words[1] = arrow;
  words[2] = thumb;
  words[3] = button;
  words[4] = spare;
}

void CComboSkin::SetListFrameColors(Color background, Color frame, Color text) {
  words[5] = background;
  words[6] = frame;
  words[7] = text;
}

void CComboSkin::SetBoxColors(Color normal, Color highlight, Color border, Color text) {
  words[8] = normal;
  words[9] = highlight;
  words[10] = border;
  words[11] = text;
}

CComboBoxExtend::CComboBoxExtend() { m_Font.Create(20, 500, kUiFaceName); }

int CComboBoxExtend::OnCreate() {
  if (GetParent()) m_Popup.CreateWindow(GetParent(), {}, COMBO_POPUP_STYLE, COMBO_POPUP_ID);
  return CStatic::OnCreate();
}

void CComboBoxExtend::RedrawNow() {
  Invalidate(true);
  // A pending repaint of the parent would paint over the box afterwards: settle it first.
  if (GetParent()) GetParent()->UpdateWindow();
  else UpdateWindow();
}

void CComboBoxExtend::LoadHeadBitmap() { m_Head = LoadDIBitmap(GetModuleDir() + m_Skin.headBitmap); }

void CComboBoxExtend::Initialize(int visibleRows) {
  LoadHeadBitmap();
  LayoutPopup(10);
  LayoutPopup(1);
  m_VisibleRows = visibleRows;
  ResetContent();
}

void CComboBoxExtend::LayoutPopup(int rows) {
  m_LaidOutRows = rows;
  int height = rows * COMBO_ROW_HEIGHT + 1;
  if (height > m_VisibleRows * COMBO_ROW_HEIGHT) height = m_VisibleRows * COMBO_ROW_HEIGHT + 1;
  Rect box = GetRectInParent();
  m_BoxWidth = box.Width();
  m_BoxHeight = box.Height();
  SetPopupHeight(height);
  m_Popup.SetSize(m_BoxWidth, height);
  const Color(&w)[12] = m_Skin.words;
  m_Popup.SetColors(w[5], w[6], w[7], {w[0], w[1], w[2], w[3], w[4]});
  m_Popup.LayoutRows(rows);
  m_Popup.SetListFont(m_Font);
}

void CComboBoxExtend::SetPopupHeight(int height) {
  m_PopupHeight = height;
  m_Popup.ShowWindow(false);
  if (GetParent()) GetParent()->Invalidate(true);
  Invalidate(true);
}

int CComboBoxExtend::AddString(const std::string& text) {
  ++m_ItemCount;
  if (m_ItemCount > m_LaidOutRows) LayoutPopup(m_ItemCount);
  int index = m_Popup.AddString(text);
  m_Popup.GetList().SetItemHeight(COMBO_ROW_HEIGHT);
  PreselectItem(0);
  return index;
}

void CComboBoxExtend::ResetContent() {
  m_ItemCount = 0;
  m_LaidOutRows = 0;
  LayoutPopup(1);
  m_Popup.GetList().ResetContent();
  m_Popup.SetBoxText("");
}

void CComboBoxExtend::SetCurSel(int n) {
  int count = GetCount();
  if (n < 0 || n >= count) return;
  m_SavedSel = n;
  m_Popup.SetCurSel(n);
  m_Popup.SetScrollPos(n, count);
  m_Popup.SetBoxText(m_Popup.GetText(n));
  m_TextRefresh = 1;
  RedrawNow();
}

void CComboBoxExtend::PreselectItem(int n) {
  m_SavedSel = n;
  int count = GetCount();
  if (n < 0 || n >= count) return;
  m_Popup.SetCurSel(n);
  m_Popup.SetBoxText(m_Popup.GetText(n));
  m_Popup.SetScrollPos(n, count);
}

std::string CComboBoxExtend::GetCurSelText() const {
  int sel = GetCurSel();
  return sel >= 0 ? m_Popup.GetText(sel) : std::string();
}

void CComboBoxExtend::PlacePopup() {
  Rect box = GetRectInParent();
  m_Popup.SetOwnerCombo(this);
  m_Popup.MoveWindow({box.left, box.bottom + 1, box.left + box.Width(), box.bottom + 1 + m_PopupHeight}, true);
  m_Popup.BringToTop();
}

void CComboBoxExtend::ShowDropDown() {
  PlacePopup();
  m_Popup.ShowWindow(true);
  Invalidate(true);
}

void CComboBoxExtend::HideDropDown() {
  m_Popup.ShowWindow(false);
  Invalidate(true);
}

void CComboBoxExtend::SelectPrev() { m_Popup.GetList().SendMessage(WM_KEYDOWN, VK_UP, 0); }

void CComboBoxExtend::SelectNext() { m_Popup.GetList().SendMessage(WM_KEYDOWN, VK_DOWN, 0); }

void CComboBoxExtend::CommitSelection() {
  m_Popup.SetBoxText(GetCurSelText());
  m_TextRefresh = 0;
  m_Popup.GetList().SendMessage(WM_KEYDOWN, VK_RETURN, 0);
  HideDropDown();
  RedrawNow();
}

void CComboBoxExtend::SetBlink(bool on) {
  if (on) {
    SetTimer(kBlinkTimer, 500);
    m_NormalPhase = 0;
  } else {
    KillTimer(kBlinkTimer);
    m_NormalPhase = 1;
  }
  RedrawNow();
}

LRESULT CComboBoxExtend::WindowProc(uint32_t msg, WPARAM w, LPARAM l) {
  if (msg == WM_LBX_SELECT) {
    Invalidate(true);
    if (GetParent()) GetParent()->PostMessage(WM_COMMAND, MakeWParam(GetDlgCtrlID(), COMBO_NOTIFY_SELECT), 0);
    return 0;
  }
  return CStatic::WindowProc(msg, w, l);
}

void CComboBoxExtend::OnLButtonDown(Point p) {
  PlacePopup();
  m_Popup.ShowWindow(!m_Popup.IsShown());
  CStatic::OnLButtonDown(p);
}

void CComboBoxExtend::OnTimer(uintptr_t id) {
  if (id == kBlinkTimer) {
    m_NormalPhase = !m_NormalPhase;
    Invalidate(true);
  }
  CStatic::OnTimer(id);
}

bool CComboBoxExtend::OnEraseBkgnd(CDC& dc) {
  Rect box = GetRectInParent();
  m_BoxWidth = box.Width();
  m_BoxHeight = box.Height();
  const int w = m_BoxWidth, h = m_BoxHeight;
  const Color(&c)[12] = m_Skin.words;
  Rect head{w - COMBO_HEAD_WIDTH, 0, w, h};
  if (!m_Head.IsNull()) {
    CDC src(m_Head);
    Size size = m_Head.GetSize();
    dc.StretchBlt(head.left, head.top, head.Width(), head.Height(), src, 0, 0, size.cx, size.cy);
  } else {
    // No head bitmap: a drawn arrow button in the box colours.
    CListBoxScrollBar::DrawArrow(dc, head, ArrowDirection::Down, c[11], c[9]);
  }
  COffscreenDC off(dc, {0, 0, w - COMBO_HEAD_WIDTH, h});
  CPen oldPen = off.SelectPen(CPen::Solid(c[10]));
  CBrush oldBrush = off.SelectBrush(CBrush::Hollow());
  off.Rectangle({0, 0, w - COMBO_HEAD_WIDTH, h});
  off.SelectPen(oldPen);
  off.SelectBrush(oldBrush);
  off.FillSolidRect({1, 1, w - COMBO_HEAD_WIDTH + 1, h - 1}, m_NormalPhase ? c[8] : c[9]);
  return true;
}

void CComboBoxExtend::OnPaint(CDC& dc) {
  dc.SetBkMode(BkMode::Transparent);
  dc.SetTextColor(m_Skin.words[11]);
  CFont old = dc.SelectFont(m_Font);
  if (m_TextRefresh) {
    m_Popup.SetBoxText(GetCurSelText());
    m_TextRefresh = 0;
  }
  Rect r = GetClientRect();
  r.left += 3;
  // A text longer than the field left of the head is narrowed to end before the head.
  const std::string& text = GetBoxText();
  dc.SelectFont(FitFont(m_Font, text, r.Width() - COMBO_HEAD_WIDTH));
  dc.DrawText(text, &r, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
  dc.SelectFont(old);
}
