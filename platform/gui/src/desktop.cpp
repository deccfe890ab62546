#include "gui/desktop.h"

#include <algorithm>
#include <chrono>

#include "ce/debug.h"
#include "ce/paths.h"
#include "desktop_state.h"
#include "panel_port.h"
#include "stop_signals.h"

namespace gui {

namespace {
CDesktop* g_Desktop = nullptr;
std::mutex g_DesktopMu;  // guards g_Desktop for PostMessage from other threads

constexpr uint64_t kDoubleClickMs = 500;
constexpr int kDoubleClickDistance = 4;

CWnd* HitTest(CWnd* w, Point screen) {
  if (!w->IsShown() || !w->IsWindowEnabled() || w->IsTouchTransparent()) return nullptr;
  Rect wr = w->GetWindowRect();
  if (!wr.Contains(screen)) return nullptr;
  const std::vector<Rect>& region = WindowAccess::Region(w);
  if (!region.empty()) {
    Point c{screen.x - wr.left, screen.y - wr.top};
    if (std::none_of(region.begin(), region.end(), [&](const Rect& r) { return r.Contains(c); })) return nullptr;
  }
  const std::vector<CWnd*>& kids = w->GetChildren();
  for (auto it = kids.rbegin(); it != kids.rend(); ++it)
    if (CWnd* hit = HitTest(*it, screen)) return hit;
  return w;
}
}  // namespace

uint64_t CSteadyClock::NowMs() const {
  return uint64_t(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

std::vector<Rect> IntersectRects(const std::vector<Rect>& a, const std::vector<Rect>& b) {
  std::vector<Rect> out;
  for (const Rect& x : a)
    for (const Rect& y : b) {
      Rect r = x.Intersect(y);
      if (!r.IsEmpty()) out.push_back(r);
    }
  return out;
}

std::vector<Rect> SubtractRect(const std::vector<Rect>& a, const Rect& cut) {
  std::vector<Rect> out;
  for (const Rect& r : a) {
    const Rect c = r.Intersect(cut);
    if (c.IsEmpty()) {
      out.push_back(r);
      continue;
    }
    // The bands above and below the cut, then the parts left and right of it.
    for (const Rect& part : {Rect{r.left, r.top, r.right, c.top}, Rect{r.left, c.bottom, r.right, r.bottom},
                             Rect{r.left, c.top, c.left, c.bottom}, Rect{c.right, c.top, r.right, c.bottom}})
      if (!part.IsEmpty()) out.push_back(part);
  }
  return out;
}

Rect BoundingBox(const std::vector<Rect>& rects) {
  Rect box;
  for (const Rect& r : rects) {
    if (r.IsEmpty()) continue;
    if (box.IsEmpty()) {
      box = r;
    } else {
      box = {std::min(box.left, r.left), std::min(box.top, r.top), std::max(box.right, r.right),
             std::max(box.bottom, r.bottom)};
    }
  }
  return box;
}

// ---- window tree -------------------------------------------------------------------------

static void CollectShown(CWnd* w, std::vector<CWnd*>* out) {
  if (!w->IsShown()) return;
  out->push_back(w);
  for (CWnd* c : w->GetChildren()) CollectShown(c, out);
}

void DesktopState::PaintOrder(std::vector<CWnd*>* out) const {
  out->clear();
  for (CWnd* t : topLevels) CollectShown(t, out);
}

Rect DesktopState::VisibleRect(const CWnd* w) {
  Rect r = w->GetWindowRect();
  for (const CWnd* p = w->GetParent(); p; p = p->GetParent()) r = r.Intersect(p->GetWindowRect());
  return r.Intersect({0, 0, kScreenWidth, kScreenHeight});
}

std::vector<Rect> DesktopState::VisibleClip(const CWnd* w) {
  Rect vis = VisibleRect(w);
  if (vis.IsEmpty()) return {};
  std::vector<Rect> clip{vis};
  for (const CWnd* a = w; a; a = a->GetParent()) {
    const std::vector<Rect>& region = WindowAccess::Region(a);
    if (region.empty()) continue;
    Rect wr = a->GetWindowRect();
    std::vector<Rect> screenRegion;
    for (const Rect& r : region) screenRegion.push_back(r.Offset(wr.left, wr.top));
    clip = IntersectRects(clip, screenRegion);
  }
  const CWnd* parent = w->GetParent();
  if ((w->GetStyle() & WS_CLIPSIBLINGS) && parent) {
    const std::vector<CWnd*>& siblings = parent->GetChildren();
    auto above = std::find(siblings.begin(), siblings.end(), w);
    if (above != siblings.end())
      for (++above; above != siblings.end(); ++above)
        if ((*above)->GetStyle() & WS_VISIBLE) clip = SubtractRect(clip, (*above)->GetWindowRect());
  }
  return clip;
}

void DesktopState::AddDirty(const Rect& r) { dirty = BoundingBox({dirty, r}); }

void DesktopState::PaintBackground() {
  if (backgroundInvalid.empty()) return;
  CDC dc(frame);
  for (const Rect& r : backgroundInvalid) {
    dc.FillSolidRect(r, Rgb(0, 0, 0));
    AddDirty(r);
  }
  backgroundInvalid.clear();
}

void DesktopState::InvalidateScreen(const Rect& area, CWnd* from, bool eraseBk) {
  Rect r = area.Intersect({0, 0, kScreenWidth, kScreenHeight});
  if (r.IsEmpty()) return;
  std::vector<CWnd*> order;
  PaintOrder(&order);
  size_t start = 0;
  if (from) {
    auto it = std::find(order.begin(), order.end(), from);
    if (it == order.end()) return;  // hidden: nothing of it is on the screen
    start = size_t(it - order.begin());
  } else {
    backgroundInvalid.push_back(r);
  }
  for (size_t i = start; i < order.size(); ++i) {
    Rect part = r.Intersect(VisibleRect(order[i]));
    if (part.IsEmpty()) continue;
    std::vector<Rect>& list = invalid[order[i]->GetHandle()];
    list.push_back(part);
    if (list.size() > 16) list = {BoundingBox(list)};
    if (eraseBk) erase.insert(order[i]->GetHandle());
  }
}

void DesktopState::Paint(CWnd* w) {
  auto it = invalid.find(w->GetHandle());
  if (it == invalid.end()) return;
  std::vector<Rect> clip = IntersectRects(it->second, VisibleClip(w));
  invalid.erase(it);
  bool eraseBk = erase.erase(w->GetHandle()) > 0;
  if (clip.empty()) return;
  Rect wr = w->GetWindowRect();
  CDC dc(frame);
  dc.SetOrigin(wr.left, wr.top);
  std::vector<Rect> local;
  for (const Rect& r : clip) local.push_back(r.Offset(-wr.left, -wr.top));
  dc.SetClipRects(local);
  dc.SelectFont(w->GetFont());
  if (eraseBk) w->SendMessage(WM_ERASEBKGND, WPARAM(&dc), 0);
  w->WindowProc(WM_PAINT, WPARAM(&dc), 0);
  AddDirty(BoundingBox(clip));
}

void DesktopState::ForgetWindow(CWnd* w) {
  WindowHandle h = w->GetHandle();
  if (focus == w) focus = nullptr;
  if (active == w) active = nullptr;
  if (capture == w) capture = nullptr;
  if (mainWindow == w) mainWindow = nullptr;
  timers.erase(std::remove_if(timers.begin(), timers.end(), [&](const TimerEntry& t) { return t.hwnd == h; }),
               timers.end());
  invalid.erase(h);
  erase.erase(h);
  topLevels.erase(std::remove(topLevels.begin(), topLevels.end(), w), topLevels.end());
  std::lock_guard<std::mutex> lock(mu);
  windows.erase(h);
}

DesktopState::DesktopState() = default;
DesktopState::~DesktopState() = default;

bool DesktopState::CallOnUiThread(const std::function<void()>& fn, bool atIdle) {
  UiCall call{fn};
  std::unique_lock<std::mutex> lock(mu);
  if (quit) return false;
  std::deque<UiCall*>& to = atIdle ? idleCalls : calls;
  to.push_back(&call);
  cv.notify_all();
  cv.wait(lock, [&] { return call.done || quit; });
  if (!call.done) to.erase(std::remove(to.begin(), to.end(), &call), to.end());
  return call.done;
}

void DesktopState::RunCalls(std::deque<UiCall*>& from) {
  for (;;) {
    UiCall* call = nullptr;
    {
      std::lock_guard<std::mutex> lock(mu);
      if (from.empty()) return;
      call = from.front();
      from.pop_front();
    }
    call->fn();
    std::lock_guard<std::mutex> lock(mu);
    call->done = true;
    cv.notify_all();
  }
}

void DesktopState::DeliverStops() {
  for (;;) {
    StopSource source;
    {
      std::lock_guard<std::mutex> lock(mu);
      if (stops.empty() || quit) return;
      source = stops.front();
      stops.pop_front();
    }
    if (source == StopSource::WindowClosed) {
      // The run command stops the whole instrument when this file appears.
      const std::string path = ce::RuntimeDir() + "stop";
      if (!ce::WriteFileAtomic(path, "", 0)) ce::DebugOutput("cannot leave the stop request " + path + "\n");
    }
    if (stopHandler) {
      StopHandler handler = stopHandler;  // the handler may replace itself
      handler(source);
    } else {
      CDesktop::Get()->PostQuit(0);
    }
  }
}

void DesktopState::AnswerSends() {
  for (;;) {
    CrossThreadSend* send = nullptr;
    {
      std::lock_guard<std::mutex> lock(mu);
      if (sent.empty()) return;
      send = sent.front();
      sent.pop_front();
    }
    CWnd* w = CWnd::FromHandle(send->msg.hwnd);
    LRESULT r = w ? w->WindowProc(send->msg.message, send->msg.wParam, send->msg.lParam) : 0;
    std::lock_guard<std::mutex> lock(mu);
    send->result = r;
    send->done = true;
    cv.notify_all();
  }
}

void CDesktop::AnswerSendsUntil(const std::function<bool()>& done) {
  DesktopState& s = *m_State;
  const bool uiThread = std::this_thread::get_id() == s.uiThread;
  for (;;) {
    if (uiThread) s.AnswerSends();
    if (done()) return;
    std::unique_lock<std::mutex> lock(s.mu);
    // `done` has no signal of its own: look again after a short wait or at the next send.
    s.cv.wait_for(lock, std::chrono::milliseconds(2), [&] { return uiThread && !s.sent.empty(); });
  }
}

LRESULT DesktopState::SendOnUiThread(const Msg& m) {
  CrossThreadSend s;
  s.msg = m;
  std::unique_lock<std::mutex> lock(mu);
  sent.push_back(&s);
  cv.notify_all();
  cv.wait(lock, [&] { return s.done || quit; });
  if (!s.done) sent.erase(std::remove(sent.begin(), sent.end(), &s), sent.end());
  return s.result;
}

// ---- the desktop ---------------------------------------------------------------------------

CDesktop::CDesktop() : m_State(std::make_unique<DesktopState>()) {}
CDesktop::~CDesktop() = default;

bool CDesktop::Start(std::unique_ptr<IBackend> backend, IClock* clock) {
  std::lock_guard<std::mutex> lock(g_DesktopMu);
  if (g_Desktop || !backend) return false;
  auto* d = new CDesktop();
  DesktopState& s = *d->m_State;
  s.uiThread = std::this_thread::get_id();
  s.backend = std::move(backend);
  s.clock = clock ? clock : &s.steadyClock;
  if (!s.frame.Create(kScreenWidth, kScreenHeight)) {
    delete d;
    return false;
  }
  s.backgroundInvalid.push_back({0, 0, kScreenWidth, kScreenHeight});
  s.defaultFont.Create(20, 400, kUiFaceName);
  g_Desktop = d;
  return true;
}

void CDesktop::Stop() {
  CDesktop* d = Get();
  if (!d) return;
  {
    std::lock_guard<std::mutex> lock(d->m_State->mu);
    d->m_State->quit = true;
    d->m_State->cv.notify_all();
  }
  // Waiting panel commands were released by quit; the threads end before the windows go.
  d->m_State->panelPort.reset();
  d->m_State->signals.reset();
  while (!d->m_State->topLevels.empty()) d->m_State->topLevels.back()->DestroyWindow();
  std::lock_guard<std::mutex> lock(g_DesktopMu);
  g_Desktop = nullptr;
  delete d;
}

CDesktop* CDesktop::Get() { return g_Desktop; }

bool PostMessage(WindowHandle hwnd, uint32_t msg, WPARAM w, LPARAM l) {
  std::lock_guard<std::mutex> glock(g_DesktopMu);
  if (!g_Desktop || hwnd == 0) return false;
  DesktopState& s = g_Desktop->State();
  std::lock_guard<std::mutex> lock(s.mu);
  if (!s.windows.count(hwnd)) return false;
  if (s.queue.size() >= kMaxPostedMessages) {
    ++s.droppedPosts;
    return false;
  }
  QueuedInput q;
  q.msg = {hwnd, msg, w, l};
  s.queue.push_back(q);
  s.cv.notify_all();
  return true;
}

void CDesktop::PostQuit(int exitCode) {
  std::lock_guard<std::mutex> lock(m_State->mu);
  m_State->quit = true;
  m_State->exitCode = exitCode;
  m_State->cv.notify_all();
}

uint64_t CDesktop::NowMs() const { return m_State->clock->NowMs(); }
void CDesktop::SetIdleHook(std::function<void()> hook) { m_State->idleHook = std::move(hook); }
const CBitmap& CDesktop::Frame() const { return m_State->frame; }
IBackend& CDesktop::Backend() { return *m_State->backend; }
const CFont& CDesktop::DefaultFont() const { return m_State->defaultFont; }
void CDesktop::SetDefaultFont(const CFont& font) { m_State->defaultFont = font; }
const std::vector<CWnd*>& CDesktop::TopLevels() const { return m_State->topLevels; }

CWnd* CDesktop::WindowFromPoint(Point screen) const {
  const std::vector<CWnd*>& tops = m_State->topLevels;
  for (auto it = tops.rbegin(); it != tops.rend(); ++it)
    if (CWnd* hit = HitTest(*it, screen)) return hit;
  return nullptr;
}

CWnd* CDesktop::FindTopLevel(const std::string& className) const {
  for (CWnd* w : m_State->topLevels)
    if (className == w->GetClassName()) return w;
  return nullptr;
}

Rect CDesktop::GetWorkArea() const { return m_State->workArea; }
void CDesktop::SetWorkArea(const Rect& r) { m_State->workArea = r; }
Point CDesktop::GetCursorPos() const { return m_State->cursor; }
void CDesktop::SetCursorPos(Point p) { m_State->cursor = p; }
void CDesktop::InvalidateAll(bool erase) {
  m_State->InvalidateScreen({0, 0, kScreenWidth, kScreenHeight}, nullptr, erase);
}

void CDesktop::SetMainWindow(CWnd* wnd) { m_State->mainWindow = wnd; }
CWnd* CDesktop::GetMainWindow() const { return m_State->mainWindow; }

uint64_t CDesktop::DroppedPosts() const {
  std::lock_guard<std::mutex> lock(m_State->mu);
  return m_State->droppedPosts;
}

StopHandler CDesktop::SetStopHandler(StopHandler handler) {
  std::swap(handler, m_State->stopHandler);
  return handler;
}

bool CDesktop::CatchStopSignals() {
  if (m_State->signals) return true;
  auto signals = std::make_unique<CStopSignals>(*this);
  if (!signals->Install()) return false;
  m_State->signals = std::move(signals);
  return true;
}

void CDesktop::RequestStop(StopSource source) {
  std::lock_guard<std::mutex> lock(m_State->mu);
  m_State->stops.push_back(source);
  m_State->cv.notify_all();
}

bool CDesktop::OpenPanelPort(IFrontPanel* panel) {
  if (m_State->panelPort) return true;
  auto port = std::make_unique<CPanelPort>(*m_State, *this, panel);
  std::string error;
  if (!port->Open(ce::RuntimeDir() + "panel", &error)) {
    ce::DebugOutput("panel port: " + error + "\n");
    return false;
  }
  m_State->panelPort = std::move(port);
  return true;
}

void CDesktop::InjectKey(uint32_t key, bool down) {
  QueuedInput q;
  q.kind = QueuedInput::Kind::Key;
  q.msg.message = down ? WM_KEYDOWN : WM_KEYUP;
  q.msg.wParam = key;
  std::lock_guard<std::mutex> lock(m_State->mu);
  m_State->input.push_back(q);
  m_State->cv.notify_all();
}

void CDesktop::InjectChar(uint32_t codePoint) {
  QueuedInput q;
  q.kind = QueuedInput::Kind::Char;
  q.msg.message = WM_CHAR;
  q.msg.wParam = codePoint;
  std::lock_guard<std::mutex> lock(m_State->mu);
  m_State->input.push_back(q);
  m_State->cv.notify_all();
}

void CDesktop::InjectTouch(Point screen, TouchAction action) {
  QueuedInput q;
  q.kind = QueuedInput::Kind::Touch;
  q.pt = screen;
  q.action = action;
  m_State->cursor = screen;
  std::lock_guard<std::mutex> lock(m_State->mu);
  m_State->input.push_back(q);
  m_State->cv.notify_all();
}

// Gives queued input its target now (keys: focus, touches: capture or hit-test). False when the
// input has no target and is dropped.
static bool ResolveInput(DesktopState& s, CDesktop& d, QueuedInput& q, Msg* out) {
  switch (q.kind) {
    case QueuedInput::Kind::Posted: *out = q.msg; return true;
    case QueuedInput::Kind::Key:
    case QueuedInput::Kind::Char: {
      CWnd* target = s.focus ? s.focus : s.active;
      if (!target) return false;
      *out = q.msg;
      out->hwnd = target->GetHandle();
      if (q.kind == QueuedInput::Kind::Key) {
        uint32_t key = uint32_t(q.msg.wParam);
        bool down = q.msg.message == WM_KEYDOWN;
        bool wasDown = s.keysDown.count(key) > 0;
        if (down) s.keysDown.insert(key);
        else s.keysDown.erase(key);
        out->lParam = LPARAM(1 | (wasDown ? (1u << 30) : 0u) | (down ? 0u : (1u << 31)));
      } else {
        out->lParam = 1;
      }
      return true;
    }
    case QueuedInput::Kind::Touch: {
      CWnd* target = s.capture ? s.capture : d.WindowFromPoint(q.pt);
      if (s.hoverWnd && (!target || s.hoverWnd != target->GetHandle()) && q.action == TouchAction::Move) {
        PostMessage(s.hoverWnd, WM_MOUSELEAVE, 0, 0);
        s.hoverWnd = 0;
      }
      if (!target) return false;
      Point c = target->ScreenToClient(q.pt);
      out->hwnd = target->GetHandle();
      out->wParam = 0;
      out->lParam = MakeLParam(c.x, c.y);
      if (q.action == TouchAction::Move) {
        out->message = WM_MOUSEMOVE;
        s.hoverWnd = out->hwnd;
      } else if (q.action == TouchAction::Up) {
        out->message = WM_LBUTTONUP;
      } else {
        uint64_t now = s.clock->NowMs();
        bool dbl = (target->GetStyle() & WS_DBLCLKS) && s.lastDownWnd == out->hwnd &&
                   now - s.lastDownTime <= kDoubleClickMs &&
                   std::abs(q.pt.x - s.lastDownPt.x) <= kDoubleClickDistance &&
                   std::abs(q.pt.y - s.lastDownPt.y) <= kDoubleClickDistance;
        out->message = dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
        s.lastDownWnd = dbl ? 0 : out->hwnd;
        s.lastDownTime = now;
        s.lastDownPt = q.pt;
      }
      return true;
    }
  }
  return false;
}

bool CDesktop::PeekMessage(Msg* out) {
  DesktopState& s = *m_State;
  // Messages sent from other threads are answered first.
  s.AnswerSends();
  s.RunCalls(s.calls);
  s.DeliverStops();
  for (;;) {
    QueuedInput q;
    {
      std::lock_guard<std::mutex> lock(s.mu);
      std::deque<QueuedInput>& from = s.queue.empty() ? s.input : s.queue;
      if (from.empty()) break;
      q = from.front();
      from.pop_front();
    }
    if (ResolveInput(s, *this, q, out)) return true;
  }
  // Paints, bottom to top; the background first.
  s.PaintBackground();
  if (!s.invalid.empty()) {
    std::vector<CWnd*> order;
    s.PaintOrder(&order);
    for (CWnd* w : order)
      if (s.invalid.count(w->GetHandle())) {
        *out = {w->GetHandle(), WM_PAINT, 0, 0};
        return true;
      }
    s.invalid.clear();  // left-overs of hidden windows
  }
  // Timers.
  uint64_t now = s.clock->NowMs();
  auto due = s.timers.end();
  for (auto it = s.timers.begin(); it != s.timers.end(); ++it)
    if (it->due <= now && (due == s.timers.end() || it->due < due->due || (it->due == due->due && it->seq < due->seq)))
      due = it;
  if (due != s.timers.end()) {
    *out = {due->hwnd, WM_TIMER, due->id, 0};
    due->due = now + due->interval;
    return true;
  }
  if (!s.dirty.IsEmpty()) {
    s.backend->Present(s.frame, s.dirty);
    s.dirty = {};
  }
  s.RunCalls(s.idleCalls);
  return false;
}

bool CDesktop::GetMessage(Msg* out) {
  DesktopState& s = *m_State;
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(s.mu);
      if (s.quit) return false;
    }
    if (PeekMessage(out)) return true;
    if (s.idleHook) {
      s.idleHook();
      if (PeekMessage(out)) return true;
    }
    // Wait for a post, a send, input or the next timer.
    uint64_t now = s.clock->NowMs();
    int64_t waitMs = -1;
    if (!s.clock->IsVirtual())
      for (const TimerEntry& t : s.timers) {
        int64_t left = t.due > now ? int64_t(t.due - now) : 0;
        waitMs = waitMs < 0 ? left : std::min(waitMs, left);
      }
    if (s.backend->Polls()) {
      int slice = waitMs < 0 ? 10 : int(std::min<int64_t>(waitMs, 10));
      if (!s.backend->PumpInput(*this, slice)) RequestStop(StopSource::WindowClosed);
      continue;
    }
    std::unique_lock<std::mutex> lock(s.mu);
    auto ready = [&] {
      return s.quit || !s.queue.empty() || !s.input.empty() || !s.sent.empty() || !s.calls.empty() ||
             !s.idleCalls.empty() || !s.stops.empty();
    };
    if (waitMs < 0) s.cv.wait(lock, ready);
    else s.cv.wait_for(lock, std::chrono::milliseconds(waitMs), ready);
  }
}

void CDesktop::DispatchMessage(Msg& msg) {
  CWnd* target = CWnd::FromHandle(msg.hwnd);
  if (!target) return;
  if (msg.message != WM_PAINT) {
    for (CWnd* w = target; w; w = w->GetParent()) {
      WindowHandle h = w->GetHandle();
      if (w->PreTranslateMessage(msg)) return;
      if (!CWnd::FromHandle(h)) return;  // destroyed by its own pre-translation
    }
    target = CWnd::FromHandle(msg.hwnd);
    if (target) target->WindowProc(msg.message, msg.wParam, msg.lParam);
    return;
  }
  m_State->Paint(target);
}

bool CDesktop::RunUntil(const std::function<bool()>& done) {
  Msg m;
  while (!done()) {
    if (!GetMessage(&m)) return false;
    DispatchMessage(m);
  }
  return true;
}

int CDesktop::Run() {
  RunUntil([] { return false; });
  return m_State->exitCode;
}

int CDesktop::PumpPending() {
  int n = 0;
  Msg m;
  while (PeekMessage(&m)) {
    DispatchMessage(m);
    ++n;
  }
  return n;
}

void CDesktop::AdvanceTime(uint64_t ms) {
  auto* clock = dynamic_cast<CTestClock*>(m_State->clock);
  if (!clock) return;
  uint64_t target = clock->NowMs() + ms;
  PumpPending();
  for (;;) {
    uint64_t next = UINT64_MAX;
    for (const TimerEntry& t : m_State->timers) next = std::min(next, t.due);
    if (next > target) break;
    clock->Set(std::max(next, clock->NowMs()));
    PumpPending();
  }
  clock->Set(target);
  PumpPending();
}

}  // namespace gui
