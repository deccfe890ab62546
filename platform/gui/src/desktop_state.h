// Internal state of the desktop, shared by desktop.cpp and window.cpp.
#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>
#include <vector>

#include "gui/desktop.h"
#include "gui/window.h"

namespace gui {

struct QueuedInput {
  enum class Kind { Posted, Key, Char, Touch } kind = Kind::Posted;
  Msg msg;   // Posted: the message; Key: message and key code; Char: code point
  Point pt;  // Touch: screen point
  TouchAction action = TouchAction::Down;
};

// A message sent from another thread, answered by the UI thread.
struct CrossThreadSend {
  Msg msg;
  LRESULT result = 0;
  bool done = false;
};

// A function run by the UI thread for another thread (the panel port's commands).
struct UiCall {
  std::function<void()> fn;
  bool done = false;
};

class CPanelPort;
class CStopSignals;

struct TimerEntry {
  WindowHandle hwnd = 0;
  uintptr_t id = 0;
  uint32_t interval = 0;
  uint64_t due = 0;
  uint64_t seq = 0;  // creation order, breaks ties between equal due times
};

struct DesktopState {
  DesktopState();
  ~DesktopState();
  std::thread::id uiThread;
  std::unique_ptr<IBackend> backend;
  CSteadyClock steadyClock;
  IClock* clock = nullptr;

  // Guarded by mu: the queues and the handle table (PostMessage checks handles from any thread).
  std::mutex mu;
  std::condition_variable cv;
  std::deque<QueuedInput> queue;  // posted messages
  std::deque<QueuedInput> input;  // keys, characters and touches, taken after posted messages
  std::deque<CrossThreadSend*> sent;
  std::deque<UiCall*> calls;      // run before posted messages
  std::deque<UiCall*> idleCalls;  // run once nothing is queued, painted or due
  std::deque<StopSource> stops;
  uint64_t droppedPosts = 0;
  std::unordered_map<WindowHandle, CWnd*> windows;
  WindowHandle nextHandle = 1;

  std::vector<CWnd*> topLevels;  // bottom to top
  CWnd* focus = nullptr;
  CWnd* active = nullptr;
  CWnd* capture = nullptr;

  std::vector<TimerEntry> timers;
  uint64_t timerSeq = 0;

  // Invalid parts of windows, screen coordinates.
  std::map<WindowHandle, std::vector<Rect>> invalid;
  std::set<WindowHandle> erase;
  std::vector<Rect> backgroundInvalid;
  CBitmap frame;
  Rect dirty;

  CFont defaultFont;
  bool quit = false;
  int exitCode = 0;
  std::function<void()> idleHook;
  StopHandler stopHandler;
  CWnd* mainWindow = nullptr;  // cleared when it is destroyed
  std::unique_ptr<CStopSignals> signals;
  std::unique_ptr<CPanelPort> panelPort;

  std::set<uint32_t> keysDown;
  WindowHandle lastDownWnd = 0;
  uint64_t lastDownTime = 0;
  Point lastDownPt;
  WindowHandle hoverWnd = 0;
  Point cursor;
  Rect workArea{0, 0, kScreenWidth, kScreenHeight};

  // Window tree helpers.
  void PaintOrder(std::vector<CWnd*>* out) const;
  static Rect VisibleRect(const CWnd* w);
  // Marks a screen area for repainting in every window from `from` on in paint order (null: all
  // windows and the background).
  void InvalidateScreen(const Rect& r, CWnd* from, bool erase);
  void AddDirty(const Rect& r);
  // Fills the background's invalid parts (black).
  void PaintBackground();
  // The clip of a window's visible part (screen coordinates), including its region; with
  // WS_CLIPSIBLINGS without its visible siblings above it.
  static std::vector<Rect> VisibleClip(const CWnd* w);
  void Paint(CWnd* w);
  void ForgetWindow(CWnd* w);
  LRESULT SendOnUiThread(const Msg& m);
  // Answers the messages other threads sent, in the order they came (UI thread).
  void AnswerSends();
  // Runs `fn` in the UI thread (at its next idle point when `atIdle`) and waits for it; false
  // when the desktop stopped first. Not from the UI thread.
  bool CallOnUiThread(const std::function<void()>& fn, bool atIdle);
  // Runs the calls waiting in `from` (UI thread).
  void RunCalls(std::deque<UiCall*>& from);
  // Hands queued stop requests to the handler (UI thread).
  void DeliverStops();
};

// Rectangle list helpers.
std::vector<Rect> IntersectRects(const std::vector<Rect>& a, const std::vector<Rect>& b);
// The parts of `a` outside `cut`.
std::vector<Rect> SubtractRect(const std::vector<Rect>& a, const Rect& cut);
Rect BoundingBox(const std::vector<Rect>& rects);

struct WindowAccess {
  static void SetHandle(CWnd* w, WindowHandle h) { w->m_Handle = h; }
  static std::vector<CWnd*>& Children(CWnd* w) { return w->m_Children; }
  static const std::vector<Rect>& Region(const CWnd* w) { return w->m_Region; }
};

}  // namespace gui
