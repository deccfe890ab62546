// Windows: a tree of rectangles on the 640 x 480 screen with a z-order among siblings,
// visibility, enabled state, an optional window region, focus and mouse capture. Every window
// belongs to the UI thread of the desktop (desktop.h); only PostMessage may be called from other
// threads. Messages reach a window through WindowProc, whose default turns them into the virtual
// On... handlers below; a handler that is not overridden does the default work.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gui/dc.h"
#include "gui/gdi.h"
#include "gui/geometry.h"
#include "gui/messages.h"

namespace gui {

// Window styles.
constexpr uint32_t WS_CHILD = 0x40000000;
constexpr uint32_t WS_VISIBLE = 0x10000000;
constexpr uint32_t WS_DISABLED = 0x08000000;
constexpr uint32_t WS_CLIPSIBLINGS = 0x04000000;  // the window's drawing leaves out its visible siblings above it
constexpr uint32_t WS_BORDER = 0x00800000;
constexpr uint32_t WS_GROUP = 0x00020000;
constexpr uint32_t WS_TABSTOP = 0x00010000;
constexpr uint32_t WS_TOPMOST = 0x00040000;  // top-level windows only: kept above the others
constexpr uint32_t WS_DBLCLKS = 0x00080000;  // a second press soon after the first is WM_LBUTTONDBLCLK

class CWnd {
 public:
  CWnd();
  virtual ~CWnd();
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  // Creates the window: `parent` null makes a top-level window (rect in screen coordinates),
  // otherwise a child (rect in the parent's client coordinates), placed on top of its siblings.
  // Sends WM_CREATE; returns false when the desktop is not running or WM_CREATE returns -1.
  bool CreateWindow(CWnd* parent, const Rect& rect, uint32_t style, int id, const std::string& text = {});
  // Destroys the window and its children (WM_DESTROY to each, children first). The object stays.
  void DestroyWindow();
  bool IsWindow() const { return m_Handle.load() != 0; }
  WindowHandle GetHandle() const { return m_Handle.load(); }
  // The window object of a handle; null for 0, unknown or destroyed handles.
  static CWnd* FromHandle(WindowHandle h);

  CWnd* GetParent() const { return m_Parent; }
  // The top-level window this window belongs to (itself for a top-level window).
  CWnd* GetTopLevel();
  const std::vector<CWnd*>& GetChildren() const { return m_Children; }  // bottom to top
  int GetDlgCtrlID() const { return m_Id; }
  CWnd* GetDlgItem(int id) const;  // direct child with that id, or null
  uint32_t GetStyle() const { return m_Style; }
  void ModifyStyle(uint32_t remove, uint32_t add);

  // Geometry. Client area and window rectangle are the same (no frames).
  Rect GetWindowRect() const;  // screen coordinates
  Rect GetClientRect() const { return {0, 0, m_Rect.Width(), m_Rect.Height()}; }
  Rect GetRectInParent() const { return m_Rect; }
  void MoveWindow(const Rect& rectInParent, bool repaint = true);
  Point ClientToScreen(Point p) const;
  Point ScreenToClient(Point p) const;
  // Limits the window to the union of `rects` (client coordinates) for drawing and hit-testing;
  // an empty list removes the region.
  void SetWindowRegion(const std::vector<Rect>& rects);

  // Z-order among siblings: to the top, or directly above `below`.
  void BringToTop();
  void PlaceAbove(CWnd* below);

  void ShowWindow(bool show);
  bool IsWindowVisible() const;  // this window and all its ancestors are visible
  bool IsShown() const { return (m_Style & WS_VISIBLE) != 0; }
  void EnableWindow(bool enable);
  bool IsWindowEnabled() const { return (m_Style & WS_DISABLED) == 0; }

  void SetWindowText(const std::string& text);
  const std::string& GetWindowText() const { return m_Text; }
  void SetFont(const CFont& font, bool redraw = true);
  const CFont& GetFont() const;  // own font, else the parent's, else the desktop's default

  // Painting: marks the rectangle (client coordinates; null: all) for WM_PAINT.
  void Invalidate(bool erase = true);
  void InvalidateRect(const Rect* r, bool erase = true);
  // Paints the window's invalid part now (WM_PAINT sent directly), then its children's.
  void UpdateWindow();
  // A context for drawing on the window outside WM_PAINT, clipped to its visible part.
  std::unique_ptr<CDC> GetDC();

  // Focus, activation and capture.
  CWnd* SetFocus();  // returns the window that had the focus
  static CWnd* GetFocus();
  CWnd* SetActiveWindow();  // activates this window's top-level window
  static CWnd* GetActiveWindow();
  void SetCapture();
  static void ReleaseCapture();
  static CWnd* GetCapture();

  // Timers: WM_TIMER with `id` every `elapseMs` (at least 1) until killed; setting an existing id
  // restarts it. Return id on success, 0 when the window is not created.
  uintptr_t SetTimer(uintptr_t id, uint32_t elapseMs);
  bool KillTimer(uintptr_t id);

  // Messages.
  LRESULT SendMessage(uint32_t msg, WPARAM w = 0, LPARAM l = 0);
  bool PostMessage(uint32_t msg, WPARAM w = 0, LPARAM l = 0) const;
  // Sends WM_COMMAND (id, code) from this control to its parent.
  void NotifyParent(uint16_t code);
  // Sends WM_NOTIFY with `hdr` (filled with this control's handle and id) to the parent.
  LRESULT NotifyParent(NotifyHeader* hdr, int code);

  // The message procedure; the default dispatches to the handlers below.
  virtual LRESULT WindowProc(uint32_t msg, WPARAM w, LPARAM l);
  // Called for messages taken from the queue for this window or one of its descendants, from
  // the target up to its top-level window; TRUE stops the message.
  virtual bool PreTranslateMessage(Msg& msg) { return false; }
  // The window's class name: "BUTTON", "EDIT", ... for the controls, "#32770" for dialogs.
  virtual const char* GetClassName() const { return "Window"; }
  // Which kind of control this is when it asks its parent for colours.
  virtual CtlColorKind GetCtlColorKind() const { return CtlColorKind::Static; }
  // TRUE: touches pass through the window (and its children) to what lies below it.
  virtual bool IsTouchTransparent() const { return false; }

 protected:
  virtual int OnCreate() { return 0; }
  virtual void OnDestroy() {}
  virtual void OnPaint(CDC& dc) {}
  // Erases the background; the default fills with the brush of WM_CTLCOLOR (when the parent
  // gives one) or the class background.
  virtual bool OnEraseBkgnd(CDC& dc);
  virtual void OnTimer(uintptr_t id) {}
  virtual void OnKeyDown(uint32_t key, uint32_t repeat) {}
  virtual void OnKeyUp(uint32_t key) {}
  virtual void OnChar(uint32_t codePoint) {}
  virtual void OnLButtonDown(Point p) {}
  virtual void OnLButtonUp(Point p) {}
  virtual void OnLButtonDblClk(Point p) { OnLButtonDown(p); }
  virtual void OnMouseMove(Point p) {}
  virtual void OnSetFocus(CWnd* old) {}
  virtual void OnKillFocus(CWnd* next) {}
  virtual void OnSize(int cx, int cy) {}
  virtual void OnShowWindow(bool show) {}
  // WM_COMMAND from a child (id, code) or a menu/accelerator (control 0). TRUE: handled.
  virtual bool OnCommand(int id, int code, CWnd* control) { return false; }
  virtual bool OnNotify(int id, NotifyHeader* hdr, LRESULT* result) { return false; }
  // Colours for a child control about to paint: set text/background colours on dc and return a
  // brush for its background, or null for the default.
  virtual const CBrush* OnCtlColor(CDC& dc, CWnd* control, CtlColorKind kind) { return nullptr; }
  virtual void OnDrawItem(int id, DrawItemInfo& info) {}
  virtual void OnMeasureItem(int id, MeasureItemInfo& info) {}
  virtual void OnScroll(bool vertical, int code, int pos, CWnd* bar) {}
  // A notification this control sent to its parent, handed back to it first (reflection).
  // TRUE: handled here, the parent does not see it.
  virtual bool OnReflect(uint32_t msg, WPARAM w, LPARAM l, LRESULT* result) { return false; }
  // Background colour when neither OnEraseBkgnd nor the parent choose one.
  virtual Color GetBackgroundColor() const;

 private:
  friend class CDesktop;
  friend struct WindowAccess;
  LRESULT DispatchNotifyToChild(uint32_t msg, CWnd* child, WPARAM w, LPARAM l, bool* handled);

  std::atomic<WindowHandle> m_Handle{0};  // read by PostMessage from any thread
  CWnd* m_Parent = nullptr;
  std::vector<CWnd*> m_Children;  // bottom to top
  Rect m_Rect;                    // in parent client coordinates (screen for top-level)
  uint32_t m_Style = 0;
  int m_Id = 0;
  std::string m_Text;
  CFont m_Font;
  std::vector<Rect> m_Region;  // empty: the whole window
};

}  // namespace gui
