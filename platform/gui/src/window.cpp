#include "gui/window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "desktop_state.h"

namespace gui {

namespace {

DesktopState* State() {
  CDesktop* d = CDesktop::Get();
  return d ? &d->State() : nullptr;
}

// The running desktop's state, after checking (in test builds) that the caller is the UI thread:
// windows belong to it, only posting and sending may come from elsewhere.
DesktopState* UiState(const char* operation) {
  DesktopState* s = State();
#ifdef KXGUI_CHECK_UI_THREAD
  if (s && std::this_thread::get_id() != s->uiThread) {
    std::fprintf(stderr, "gui: CWnd::%s called outside the UI thread\n", operation);
    std::abort();
  }
#else
  (void)operation;
#endif
  return s;
}

}  // namespace

CWnd::CWnd() = default;

CWnd::~CWnd() {
  if (IsWindow()) DestroyWindow();
  if (DesktopState* s = State(); s && s->mainWindow == this) s->mainWindow = nullptr;
}

bool CWnd::CreateWindow(CWnd* parent, const Rect& rect, uint32_t style, int id, const std::string& text) {
  DesktopState* s = UiState("CreateWindow");
  if (!s || IsWindow() || (parent && !parent->IsWindow())) return false;
  m_Parent = parent;
  m_Rect = rect;
  m_Style = style | (parent ? WS_CHILD : 0);
  m_Id = id;
  m_Text = text;
  {
    std::lock_guard<std::mutex> lock(s->mu);
    WindowHandle h = s->nextHandle++;
    m_Handle = h;
    s->windows[h] = this;
  }
  if (parent) {
    parent->m_Children.push_back(this);
  } else {
    auto pos = s->topLevels.end();
    if (!(m_Style & WS_TOPMOST))
      pos = std::find_if(s->topLevels.begin(), s->topLevels.end(),
                         [](CWnd* w) { return (w->GetStyle() & WS_TOPMOST) != 0; });
    s->topLevels.insert(pos, this);
  }
  if (SendMessage(WM_CREATE) == -1) {
    DestroyWindow();
    return false;
  }
  if (IsShown()) s->InvalidateScreen(GetWindowRect(), this, true);
  return true;
}

void CWnd::DestroyWindow() {
  DesktopState* s = UiState("DestroyWindow");
  if (!IsWindow()) return;
  bool shown = IsWindowVisible();
  Rect area = GetWindowRect();
  // Children first; each removes itself from m_Children.
  while (!m_Children.empty()) m_Children.back()->DestroyWindow();
  if (s) {
    SendMessage(WM_DESTROY);
    s->ForgetWindow(this);
  }
  if (m_Parent) {
    auto& sib = m_Parent->m_Children;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  }
  m_Handle = 0;
  if (s && shown) s->InvalidateScreen(area, nullptr, true);
  m_Parent = nullptr;
}

CWnd* CWnd::FromHandle(WindowHandle h) {
  DesktopState* s = State();
  if (!s || h == 0) return nullptr;
  std::lock_guard<std::mutex> lock(s->mu);
  auto it = s->windows.find(h);
  return it == s->windows.end() ? nullptr : it->second;
}

CWnd* CWnd::GetTopLevel() {
  CWnd* w = this;
  while (w->m_Parent) w = w->m_Parent;
  return w;
}

CWnd* CWnd::GetDlgItem(int id) const {
  for (CWnd* c : m_Children)
    if (c->m_Id == id) return c;
  return nullptr;
}

void CWnd::ModifyStyle(uint32_t remove, uint32_t add) {
  UiState("ModifyStyle");
  m_Style = (m_Style & ~remove) | add;
  Invalidate();
}

Rect CWnd::GetWindowRect() const {
  Rect r = m_Rect;
  for (const CWnd* p = m_Parent; p; p = p->m_Parent) r = r.Offset(p->m_Rect.left, p->m_Rect.top);
  return r;
}

Point CWnd::ClientToScreen(Point p) const {
  Rect r = GetWindowRect();
  return {p.x + r.left, p.y + r.top};
}

Point CWnd::ScreenToClient(Point p) const {
  Rect r = GetWindowRect();
  return {p.x - r.left, p.y - r.top};
}

void CWnd::MoveWindow(const Rect& rectInParent, bool repaint) {
  DesktopState* s = UiState("MoveWindow");
  Rect old = GetWindowRect();
  bool visible = IsWindowVisible();
  bool resized = rectInParent.Width() != m_Rect.Width() || rectInParent.Height() != m_Rect.Height();
  m_Rect = rectInParent;
  if (s && visible && repaint) {
    s->InvalidateScreen(old, nullptr, true);
    s->InvalidateScreen(GetWindowRect(), this, true);
  }
  if (resized) SendMessage(WM_SIZE, 0, MakeLParam(m_Rect.Width(), m_Rect.Height()));
  SendMessage(WM_WINDOWPOSCHANGED);
}

void CWnd::SetWindowRegion(const std::vector<Rect>& rects) {
  DesktopState* s = UiState("SetWindowRegion");
  m_Region = rects;
  if (s && IsWindowVisible()) s->InvalidateScreen(GetWindowRect(), m_Parent, true);
}

static std::vector<CWnd*>& Siblings(CWnd* w, DesktopState* s) {
  return w->GetParent() ? WindowAccess::Children(w->GetParent()) : s->topLevels;
}

void CWnd::BringToTop() {
  DesktopState* s = UiState("BringToTop");
  if (!s || !IsWindow()) return;
  auto& sib = Siblings(this, s);
  sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  auto pos = sib.end();
  if (!m_Parent && !(m_Style & WS_TOPMOST))
    pos = std::find_if(sib.begin(), sib.end(), [](CWnd* w) { return (w->GetStyle() & WS_TOPMOST) != 0; });
  sib.insert(pos, this);
  if (IsWindowVisible()) s->InvalidateScreen(GetWindowRect(), this, true);
}

void CWnd::PlaceAbove(CWnd* below) {
  DesktopState* s = UiState("PlaceAbove");
  if (!s || !IsWindow() || !below || below->m_Parent != m_Parent || below == this) return;
  auto& sib = Siblings(this, s);
  sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  sib.insert(std::find(sib.begin(), sib.end(), below) + 1, this);
  if (IsWindowVisible()) s->InvalidateScreen(GetWindowRect(), nullptr, true);
}

void CWnd::ShowWindow(bool show) {
  DesktopState* s = UiState("ShowWindow");
  if (!IsWindow() || show == IsShown()) return;
  if (show) {
    m_Style |= WS_VISIBLE;
    SendMessage(WM_SHOWWINDOW, 1);
    if (s && IsWindowVisible()) s->InvalidateScreen(GetWindowRect(), this, true);
  } else {
    bool wasVisible = IsWindowVisible();
    SendMessage(WM_SHOWWINDOW, 0);
    m_Style &= ~WS_VISIBLE;
    if (s) {
      // The focus cannot stay in a hidden window.
      for (CWnd* f = s->focus; f; f = f->m_Parent)
        if (f == this) {
          s->focus = nullptr;
          break;
        }
      if (wasVisible) s->InvalidateScreen(GetWindowRect(), nullptr, true);
    }
  }
}

bool CWnd::IsWindowVisible() const {
  for (const CWnd* w = this; w; w = w->m_Parent)
    if (!w->IsShown()) return false;
  return IsWindow();
}

void CWnd::EnableWindow(bool enable) {
  UiState("EnableWindow");
  if (enable == IsWindowEnabled()) return;
  if (enable) m_Style &= ~WS_DISABLED;
  else m_Style |= WS_DISABLED;
  SendMessage(WM_ENABLE, enable ? 1 : 0);
  Invalidate();
}

void CWnd::SetWindowText(const std::string& text) {
  UiState("SetWindowText");
  if (IsWindow()) {
    SendMessage(WM_SETTEXT, 0, LPARAM(text.c_str()));
  } else {
    m_Text = text;
  }
}

void CWnd::SetFont(const CFont& font, bool redraw) {
  UiState("SetFont");
  m_Font = font;
  if (IsWindow()) SendMessage(WM_SETFONT, WPARAM(&m_Font));
  if (redraw) Invalidate();
}

const CFont& CWnd::GetFont() const {
  if (!m_Font.IsNull()) return m_Font;
  if (m_Parent) return m_Parent->GetFont();
  static const CFont none;
  CDesktop* d = CDesktop::Get();
  return d ? d->DefaultFont() : none;
}

void CWnd::Invalidate(bool erase) { InvalidateRect(nullptr, erase); }

void CWnd::InvalidateRect(const Rect* r, bool erase) {
  DesktopState* s = UiState("InvalidateRect");
  if (!s || !IsWindowVisible()) return;
  Rect wr = GetWindowRect();
  Rect area = r ? r->Offset(wr.left, wr.top).Intersect(wr) : wr;
  // A window with a region shows its parent around the region, so the parent repaints too.
  s->InvalidateScreen(area, m_Region.empty() ? this : (m_Parent ? m_Parent : nullptr), erase);
}

void CWnd::UpdateWindow() {
  DesktopState* s = UiState("UpdateWindow");
  if (!s) return;
  std::vector<CWnd*> order;
  s->PaintOrder(&order);
  auto it = std::find(order.begin(), order.end(), this);
  if (it == order.end()) return;
  // Windows are painted bottom to top: what is pending below this window is painted first, else
  // it would cover this window's paint when its turn comes.
  s->PaintBackground();
  for (auto below = order.begin(); below != it; ++below)
    if (s->invalid.count((*below)->GetHandle())) s->Paint(*below);
  for (; it != order.end(); ++it) {
    bool inside = false;
    for (CWnd* w = *it; w; w = w->m_Parent) inside |= (w == this);
    if (inside && s->invalid.count((*it)->GetHandle())) s->Paint(*it);
  }
}

std::unique_ptr<CDC> CWnd::GetDC() {
  DesktopState* s = UiState("GetDC");
  if (!s) return std::make_unique<CDC>();
  auto dc = std::make_unique<CDC>(s->frame);
  Rect wr = GetWindowRect();
  dc->SetOrigin(wr.left, wr.top);
  std::vector<Rect> local;
  for (const Rect& r : DesktopState::VisibleClip(this)) local.push_back(r.Offset(-wr.left, -wr.top));
  dc->SetClipRects(local);
  dc->SelectFont(GetFont());
  s->AddDirty(DesktopState::VisibleRect(this));
  return dc;
}

CWnd* CWnd::SetFocus() {
  DesktopState* s = UiState("SetFocus");
  if (!s || !IsWindow()) return nullptr;
  CWnd* old = s->focus;
  if (old == this) return old;
  SetActiveWindow();
  s->focus = this;
  if (old) old->SendMessage(WM_KILLFOCUS, WPARAM(GetHandle()));
  if (s->focus == this) SendMessage(WM_SETFOCUS, WPARAM(old ? old->GetHandle() : 0));
  return old;
}

CWnd* CWnd::GetFocus() {
  DesktopState* s = State();
  return s ? s->focus : nullptr;
}

CWnd* CWnd::SetActiveWindow() {
  DesktopState* s = UiState("SetActiveWindow");
  if (!s || !IsWindow()) return nullptr;
  CWnd* top = GetTopLevel();
  CWnd* old = s->active;
  if (old == top) return old;
  s->active = top;
  if (old) old->SendMessage(WM_ACTIVATE, 0, LPARAM(top->GetHandle()));
  top->SendMessage(WM_ACTIVATE, 1, LPARAM(old ? old->GetHandle() : 0));
  // The focus leaves a window that is no longer in the active window.
  if (s->focus && s->focus->GetTopLevel() != top) {
    CWnd* f = s->focus;
    s->focus = nullptr;
    f->SendMessage(WM_KILLFOCUS, 0);
  }
  return old;
}

CWnd* CWnd::GetActiveWindow() {
  DesktopState* s = State();
  return s ? s->active : nullptr;
}

void CWnd::SetCapture() {
  DesktopState* s = UiState("SetCapture");
  if (s && IsWindow()) s->capture = this;
}

void CWnd::ReleaseCapture() {
  DesktopState* s = State();
  if (s) s->capture = nullptr;
}

CWnd* CWnd::GetCapture() {
  DesktopState* s = State();
  return s ? s->capture : nullptr;
}

uintptr_t CWnd::SetTimer(uintptr_t id, uint32_t elapseMs) {
  DesktopState* s = UiState("SetTimer");
  if (!s || !IsWindow()) return 0;
  uint32_t interval = std::max<uint32_t>(elapseMs, 1);
  uint64_t due = s->clock->NowMs() + interval;
  for (TimerEntry& t : s->timers)
    if (t.hwnd == GetHandle() && t.id == id) {
      t.interval = interval;
      t.due = due;
      return id;
    }
  s->timers.push_back({GetHandle(), id, interval, due, s->timerSeq++});
  return id;
}

bool CWnd::KillTimer(uintptr_t id) {
  DesktopState* s = UiState("KillTimer");
  if (!s) return false;
  auto it = std::find_if(s->timers.begin(), s->timers.end(),
                         [&](const TimerEntry& t) { return t.hwnd == GetHandle() && t.id == id; });
  if (it == s->timers.end()) return false;
  s->timers.erase(it);
  return true;
}

LRESULT CWnd::SendMessage(uint32_t msg, WPARAM w, LPARAM l) {
  DesktopState* s = State();
  if (!s || !IsWindow()) return 0;
  if (std::this_thread::get_id() != s->uiThread) return s->SendOnUiThread({GetHandle(), msg, w, l});
  return WindowProc(msg, w, l);
}

bool CWnd::PostMessage(uint32_t msg, WPARAM w, LPARAM l) const { return gui::PostMessage(GetHandle(), msg, w, l); }

void CWnd::NotifyParent(uint16_t code) {
  if (m_Parent) m_Parent->SendMessage(WM_COMMAND, MakeWParam(m_Id, code), LPARAM(GetHandle()));
}

LRESULT CWnd::NotifyParent(NotifyHeader* hdr, int code) {
  hdr->hwndFrom = GetHandle();
  hdr->idFrom = m_Id;
  hdr->code = code;
  return m_Parent ? m_Parent->SendMessage(WM_NOTIFY, WPARAM(m_Id), LPARAM(hdr)) : 0;
}

Color CWnd::GetBackgroundColor() const { return Rgb(255, 255, 255); }

bool CWnd::OnEraseBkgnd(CDC& dc) {
  const CBrush* brush = nullptr;
  if (m_Parent)
    brush = reinterpret_cast<const CBrush*>(m_Parent->SendMessage(WM_CTLCOLOR, WPARAM(&dc), LPARAM(GetHandle())));
  if (brush) dc.FillRect(GetClientRect(), *brush);
  else dc.FillSolidRect(GetClientRect(), GetBackgroundColor());
  return true;
}

// Notifications from a child go to the child first (reflection); the parent sees them when the
// child does not handle them.
LRESULT CWnd::DispatchNotifyToChild(uint32_t msg, CWnd* child, WPARAM w, LPARAM l, bool* handled) {
  LRESULT result = 0;
  *handled = child && child != this && child->OnReflect(msg, w, l, &result);
  return result;
}

LRESULT CWnd::WindowProc(uint32_t msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_CREATE: return OnCreate();
    case WM_DESTROY: OnDestroy(); return 0;
    case WM_PAINT:
      if (w) OnPaint(*reinterpret_cast<CDC*>(w));
      return 0;
    case WM_ERASEBKGND: return w ? OnEraseBkgnd(*reinterpret_cast<CDC*>(w)) : 0;
    case WM_TIMER: OnTimer(uintptr_t(w)); return 0;
    case WM_KEYDOWN: OnKeyDown(uint32_t(w), uint32_t(l & 0xFFFF)); return 0;
    case WM_KEYUP: OnKeyUp(uint32_t(w)); return 0;
    case WM_CHAR: OnChar(uint32_t(w)); return 0;
    case WM_LBUTTONDOWN: OnLButtonDown({LowWord(uintptr_t(l)), HighWord(uintptr_t(l))}); return 0;
    case WM_LBUTTONUP: OnLButtonUp({LowWord(uintptr_t(l)), HighWord(uintptr_t(l))}); return 0;
    case WM_LBUTTONDBLCLK: OnLButtonDblClk({LowWord(uintptr_t(l)), HighWord(uintptr_t(l))}); return 0;
    case WM_MOUSEMOVE: OnMouseMove({LowWord(uintptr_t(l)), HighWord(uintptr_t(l))}); return 0;
    case WM_SETFOCUS: OnSetFocus(FromHandle(WindowHandle(w))); return 0;
    case WM_KILLFOCUS: OnKillFocus(FromHandle(WindowHandle(w))); return 0;
    case WM_SIZE: OnSize(LowWord(uintptr_t(l)), HighWord(uintptr_t(l))); return 0;
    case WM_SHOWWINDOW: OnShowWindow(w != 0); return 0;
    case WM_SETTEXT:
      m_Text = l ? reinterpret_cast<const char*>(l) : "";
      Invalidate();
      return 1;
    case WM_COMMAND: {
      CWnd* control = FromHandle(WindowHandle(l));
      bool handled = false;
      LRESULT r = DispatchNotifyToChild(msg, control, w, l, &handled);
      if (handled) return r;
      return OnCommand(LowWord(w) & 0xFFFF, HighWord(w) & 0xFFFF, control) ? 1 : 0;
    }
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NotifyHeader*>(l);
      bool handled = false;
      LRESULT r = DispatchNotifyToChild(msg, hdr ? FromHandle(hdr->hwndFrom) : nullptr, w, l, &handled);
      if (handled || !hdr) return r;
      OnNotify(int(w), hdr, &r);
      return r;
    }
    case WM_CTLCOLOR: {
      CWnd* control = FromHandle(WindowHandle(l));
      bool handled = false;
      LRESULT r = DispatchNotifyToChild(msg, control, w, l, &handled);
      if (handled) return r;
      return LRESULT(
          OnCtlColor(*reinterpret_cast<CDC*>(w), control, control ? control->GetCtlColorKind() : CtlColorKind::Dialog));
    }
    case WM_DRAWITEM: {
      auto* info = reinterpret_cast<DrawItemInfo*>(l);
      bool handled = false;
      LRESULT r = DispatchNotifyToChild(msg, FromHandle(info->hwndItem), w, l, &handled);
      if (!handled) OnDrawItem(int(w), *info);
      return r ? r : 1;
    }
    case WM_MEASUREITEM: {
      auto* info = reinterpret_cast<MeasureItemInfo*>(l);
      OnMeasureItem(int(w), *info);
      return 1;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
      OnScroll(msg == WM_VSCROLL, LowWord(w) & 0xFFFF, HighWord(w), FromHandle(WindowHandle(l)));
      return 0;
    default: return 0;
  }
}

}  // namespace gui
