// The desktop: the screen's windows, the UI thread's message queue, timers, focus, capture,
// painting into the 640 x 480 frame, and input from the back-end or from tests.
//
// Message order: messages sent from other threads, then posted messages, then input (each in the
// order queued), then WM_PAINT for invalid windows (bottom to top), then due timers (earliest
// first, ties in creation order). Input is given its target when it is taken from the queue: keys
// go to the focus window (else the active window), touches to the capture window or to the
// topmost visible, enabled window under the point.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/backend.h"
#include "gui/clock.h"
#include "gui/gdi.h"
#include "gui/messages.h"

namespace gui {

class CWnd;
struct DesktopState;

enum class TouchAction { Down, Move, Up };

// Where a stop request came from.
enum class StopSource { Signal, WindowClosed };
using StopHandler = std::function<void(StopSource)>;

// Posted messages waiting in the queue at most; a post beyond it is dropped and counted.
constexpr size_t kMaxPostedMessages = 10000;

class CDesktop {
 public:
  // Starts the desktop on the calling thread, which becomes the UI thread. `clock` null: the
  // steady clock; a CTestClock makes time move only by AdvanceTime. False when one is running.
  static bool Start(std::unique_ptr<IBackend> backend, IClock* clock = nullptr);
  // Destroys remaining windows and ends the desktop.
  static void Stop();
  // The running desktop or null.
  static CDesktop* Get();

  // Takes the next message, waiting for one; false when WM_QUIT was posted (PostQuit).
  bool GetMessage(Msg* out);
  // Takes the next message without waiting; false when there is none.
  bool PeekMessage(Msg* out);
  // Runs the pre-translate walk (target, then each parent up to the top-level window) and, when
  // no window stops it, the target's WindowProc. Messages to destroyed windows are dropped.
  void DispatchMessage(Msg& msg);
  // Runs the loop until `done` returns true (checked after every message) or WM_QUIT; returns
  // false on WM_QUIT (which is then left for the outer loop).
  bool RunUntil(const std::function<bool()>& done);
  // The main loop: until WM_QUIT; returns its exit code.
  int Run();
  void PostQuit(int exitCode);
  // Handles every message that is due now, including paints and timers; returns the number
  // handled. Tests use it instead of a loop.
  int PumpPending();
  // Waits until `done` returns true, answering in the meantime (on the UI thread) the messages
  // other threads send, so a worker that sends to a window can finish while the UI thread waits
  // for it. Nothing else is handled.
  void AnswerSendsUntil(const std::function<bool()>& done);
  // Virtual clock only: moves time forward by ms, stopping at each due timer and pumping.
  void AdvanceTime(uint64_t ms);
  uint64_t NowMs() const;
  // Called when the loop has nothing to do and would wait (tests drive modal loops with it).
  void SetIdleHook(std::function<void()> hook);

  // Input, from the back-end or tests (UI thread). `down` false is the key release.
  void InjectKey(uint32_t key, bool down);
  void InjectChar(uint32_t codePoint);
  void InjectTouch(Point screen, TouchAction action);

  // The frame everything is painted on.
  const CBitmap& Frame() const;
  IBackend& Backend();
  // The font windows use when they have none of their own.
  const CFont& DefaultFont() const;
  void SetDefaultFont(const CFont& font);
  // Top-level windows, bottom to top.
  const std::vector<CWnd*>& TopLevels() const;
  // The topmost visible, enabled window at a screen point, or null.
  CWnd* WindowFromPoint(Point screen) const;
  // The top-level window of that class name (CWnd::GetClassName), or null.
  CWnd* FindTopLevel(const std::string& className) const;
  // The part of the screen windows are placed in (the whole screen unless a shell bar takes some).
  Rect GetWorkArea() const;
  void SetWorkArea(const Rect& r);
  // The pointer position: where the last touch was injected, or where SetCursorPos put it.
  Point GetCursorPos() const;
  void SetCursorPos(Point p);
  // Marks the whole screen for repainting.
  void InvalidateAll(bool erase);

  // The application's main window, set before or after it is created (a dialog created without
  // parent takes it as parent); null when none was set or it was destroyed.
  void SetMainWindow(CWnd* wnd);
  CWnd* GetMainWindow() const;

  // Posts dropped because kMaxPostedMessages were waiting.
  uint64_t DroppedPosts() const;

  // Stop requests (SIGTERM or SIGINT once CatchStopSignals ran, the desktop window closed, or
  // RequestStop) reach `handler` in the UI thread; without a handler they end the loop
  // (PostQuit(0)). Closing the desktop window also leaves the file "stop" in the device's run
  // folder for the run command. Returns the previous handler.
  StopHandler SetStopHandler(StopHandler handler);
  // Turns SIGTERM and SIGINT into stop requests until Stop; false when the signals cannot be
  // caught.
  bool CatchStopSignals();
  // Queues a stop request (any thread).
  void RequestStop(StopSource source);

  // Opens the panel port: the local socket "panel" in the device's run folder, through which
  // another process presses keys, touches the screen, switches inputs, reads lamps and relays
  // and takes snapshots (README.md). `panel` may be null (inputs, lamps and relays then answer
  // an error). False (and a debug line) when the socket cannot be opened. Closed by Stop.
  bool OpenPanelPort(IFrontPanel* panel);

  DesktopState& State() { return *m_State; }

 private:
  CDesktop();
  ~CDesktop();
  std::unique_ptr<DesktopState> m_State;
};

// Posts a message to a window from any thread; false when the desktop is not running or the
// handle names no window.
bool PostMessage(WindowHandle hwnd, uint32_t msg, WPARAM w = 0, LPARAM l = 0);

}  // namespace gui
