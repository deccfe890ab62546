#include "gui/edit.h"

#include <algorithm>

#include "control_paint.h"
#include "utf8.h"

namespace gui {

namespace {
constexpr uintptr_t kCaretTimer = 1;
constexpr uint32_t kCaretBlinkMs = 500;
constexpr int kMargin = 3;
}  // namespace

int CEdit::Length() const { return Utf8Length(GetWindowText()); }

void CEdit::SetLimitText(int maxChars) { m_Limit = std::max(0, maxChars); }

void CEdit::SetSel(int start, int end) {
  int len = Length();
  if (end < 0) end = len;
  m_Anchor = std::clamp(start, 0, len);
  m_Caret = std::clamp(end, 0, len);
  Invalidate();
}

void CEdit::GetSel(int* start, int* end) const {
  *start = std::min(m_Anchor, m_Caret);
  *end = std::max(m_Anchor, m_Caret);
}

void CEdit::MoveCaret(int pos) {
  m_Caret = m_Anchor = std::clamp(pos, 0, Length());
  m_CaretOn = GetFocus() == this;
  if (m_CaretOn) SetTimer(kCaretTimer, kCaretBlinkMs);  // restart the blink: the caret shows at once
  Invalidate();
}

void CEdit::ReplaceSel(const std::string& text) {
  int start, end;
  GetSel(&start, &end);
  std::string cur = GetWindowText();
  int remaining = Length() - (end - start);
  std::string insert = text;
  if (m_Limit > 0 && remaining + Utf8Length(insert) > m_Limit) {
    insert.resize(Utf8Offset(insert, std::max(0, m_Limit - remaining)));
    NotifyParent(EN_MAXTEXT);
  }
  if (insert.empty() && start == end) return;
  size_t a = Utf8Offset(cur, start), b = Utf8Offset(cur, end);
  std::string next = cur.substr(0, a) + insert + cur.substr(b);
  CWnd::WindowProc(WM_SETTEXT, 0, LPARAM(next.c_str()));
  MoveCaret(start + Utf8Length(insert));
  NotifyParent(EN_CHANGE);
}

LRESULT CEdit::WindowProc(uint32_t msg, WPARAM w, LPARAM l) {
  if (msg == WM_GETDLGCODE) return DLGC_WANTCHARS | DLGC_WANTARROWS;
  if (msg == WM_SETTEXT) {
    LRESULT r = CWnd::WindowProc(msg, w, l);
    MoveCaret(0);
    return r;
  }
  return CWnd::WindowProc(msg, w, l);
}

void CEdit::OnChar(uint32_t cp) {
  if (GetStyle() & ES_READONLY) return;
  if (cp == VK_BACK) {
    int start, end;
    GetSel(&start, &end);
    if (start == end && start > 0) SetSel(start - 1, start);
    ReplaceSel("");
    return;
  }
  if (cp < 0x20 || cp == 0x7F) return;
  if ((GetStyle() & ES_NUMBER) && (cp < '0' || cp > '9')) return;
  ReplaceSel(Utf8Encode(cp));
}

void CEdit::OnKeyDown(uint32_t key, uint32_t repeat) {
  switch (key) {
    case VK_LEFT: MoveCaret(m_Caret - 1); break;
    case VK_RIGHT: MoveCaret(m_Caret + 1); break;
    case VK_HOME: MoveCaret(0); break;
    case VK_END: MoveCaret(Length()); break;
    case VK_DELETE: {
      if (GetStyle() & ES_READONLY) break;
      int start, end;
      GetSel(&start, &end);
      if (start == end) SetSel(start, start + 1);
      ReplaceSel("");
      break;
    }
    default: break;
  }
}

void CEdit::OnLButtonDown(Point p) {
  SetFocus();
  // The caret goes to the character boundary nearest the click.
  auto dc = GetDC();
  std::string text = GetWindowText();
  int best = 0, bestDist = 1 << 30;
  for (int i = 0; i <= Length(); ++i) {
    int x = kMargin + dc->GetTextExtent(text.substr(0, Utf8Offset(text, i))).cx;
    if (std::abs(x - p.x) < bestDist) {
      bestDist = std::abs(x - p.x);
      best = i;
    }
  }
  MoveCaret(best);
}

void CEdit::OnSetFocus(CWnd* old) { MoveCaret(m_Caret); }

void CEdit::OnKillFocus(CWnd* next) {
  KillTimer(kCaretTimer);
  m_CaretOn = false;
  Invalidate();
}

void CEdit::OnTimer(uintptr_t id) {
  if (id != kCaretTimer) return;
  m_CaretOn = !m_CaretOn;
  Invalidate();
}

void CEdit::OnPaint(CDC& dc) {
  Rect r = GetClientRect();
  dc.SetTextColor(IsWindowEnabled() ? Rgb(0, 0, 0) : kGrayTextColor);
  dc.SetBkColor(Rgb(255, 255, 255));
  const CBrush* brush = nullptr;
  if (GetParent())
    brush = reinterpret_cast<const CBrush*>(GetParent()->SendMessage(WM_CTLCOLOR, WPARAM(&dc), LPARAM(GetHandle())));
  if (brush) dc.FillRect(r, *brush);
  else dc.FillSolidRect(r, (GetStyle() & ES_READONLY) ? kFaceColor : Rgb(255, 255, 255));
  if (GetStyle() & WS_BORDER) DrawBevel(dc, r, true);
  std::string text = GetWindowText();
  if (GetStyle() & ES_PASSWORD) text = std::string(size_t(Length()), '*');
  Size ext = dc.GetTextExtent(text);
  int x = kMargin;
  if (GetStyle() & ES_CENTER) x = (r.Width() - ext.cx) / 2;
  else if (GetStyle() & ES_RIGHT) x = r.Width() - kMargin - ext.cx;
  int y = (r.Height() - ext.cy) / 2;
  dc.SetBkMode(BkMode::Transparent);
  int start, end;
  GetSel(&start, &end);
  if (start != end) {
    int sx = x + dc.GetTextExtent(text.substr(0, Utf8Offset(text, start))).cx;
    int ex = x + dc.GetTextExtent(text.substr(0, Utf8Offset(text, end))).cx;
    dc.FillSolidRect({sx, y, ex, y + ext.cy}, Rgb(0, 0, 200));
  }
  Rect clip = r.Inflate(-2, -2);
  dc.ExtTextOut(x, y, nullptr, &clip, text);
  if (start != end) {
    dc.SetTextColor(Rgb(255, 255, 255));
    int sx = x + dc.GetTextExtent(text.substr(0, Utf8Offset(text, start))).cx;
    std::string sel = text.substr(Utf8Offset(text, start), Utf8Offset(text, end) - Utf8Offset(text, start));
    dc.ExtTextOut(sx, y, nullptr, &clip, sel);
  }
  if (m_CaretOn) {
    int cx = x + dc.GetTextExtent(text.substr(0, Utf8Offset(text, m_Caret))).cx;
    dc.FillSolidRect({cx, y, cx + 1, y + ext.cy}, Rgb(0, 0, 0));
  }
}

}  // namespace gui
