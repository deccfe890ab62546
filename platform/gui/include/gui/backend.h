// Where the screen goes: a back-end presents the 640 x 480 frame and feeds input into the
// desktop. The headless back-end keeps the frame in memory (tests inject input themselves);
// the desktop back-end shows it in a window beside the front panel.
#pragma once
#include <cstdint>
#include <memory>

#include "gui/gdi.h"
#include "gui/geometry.h"

namespace gui {

class CDesktop;

// The simulated board's front panel as the desktop window shows it: six lamps, two relays (both
// read-only), and two digital inputs and the links of the two network ports, which the user can
// switch.
class IFrontPanel {
 public:
  virtual ~IFrontPanel() = default;
  virtual bool GetLamp(int index) const = 0;   // 0..5
  virtual bool GetRelay(int index) const = 0;  // 0..1
  virtual bool GetInput(int index) const = 0;  // 0..1
  virtual void SetInput(int index, bool on) = 0;
  virtual bool GetLink(int index) const = 0;  // 0..1
  virtual void SetLink(int index, bool up) = 0;
};

// The front-panel keys: back 8, OK 13, escape 27, arrows 37-40, the shortcut keys 48, 50, 54
// and 69, exit (F4) 115.
bool IsFrontPanelKey(uint32_t key);

class IBackend {
 public:
  virtual ~IBackend() = default;
  // The frame changed inside `dirty` (screen coordinates).
  virtual void Present(const CBitmap& frame, const Rect& dirty) = 0;
  // Waits at most waitMs (0: just polls) for input and hands it to the desktop (InjectKey,
  // InjectTouch). Returns false when the user closed the window.
  virtual bool PumpInput(CDesktop& desktop, int waitMs) = 0;
  // True when input arrives only through PumpInput (the loop must poll instead of sleeping).
  virtual bool Polls() const = 0;
  // The whole window the back-end shows (the screen beside the front panel) as last presented,
  // with the panel's present state; null when it shows no window.
  virtual const CBitmap* WindowPicture() { return nullptr; }
};

// Keeps the frame in memory; counts presents.
class CHeadlessBackend final : public IBackend {
 public:
  void Present(const CBitmap& frame, const Rect& dirty) override { ++m_Presents; }
  bool PumpInput(CDesktop&, int) override { return true; }
  bool Polls() const override { return false; }
  int Presents() const { return m_Presents; }

 private:
  int m_Presents = 0;
};

// The SDL2 window: the 640 x 480 screen at the left, the front panel at the right (the keys, six
// lamps, two relays, two digital inputs and two link switches; a click on an input or a link
// switches it). PC keys stand for the
// front-panel keys: Backspace back (8), Enter OK (13), Esc escape (27), the arrow keys (37-40),
// 0, 2, 6 and E the shortcut keys (48, 50, 54, 69), F4 exit (115). Null when SDL is not built in
// or no display can be opened. `panel` may be null (no lamps shown, inputs not clickable).
std::unique_ptr<IBackend> CreateDesktopBackend(IFrontPanel* panel);
// True when this build has the desktop back-end.
bool HasDesktopBackend();
// What the program runs on: the desktop window when a display is named (DISPLAY or
// WAYLAND_DISPLAY) and the window opens, otherwise the headless back-end.
std::unique_ptr<IBackend> CreateBackendForEnvironment(IFrontPanel* panel);

}  // namespace gui
