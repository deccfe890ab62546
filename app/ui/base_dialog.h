// The base of every screen: a dialog from its own template that is also a key target. It sends
// the navigation keys it receives to the main window, receives the data center's two display
// notifications and knows the main window it belongs to.
#pragma once
#include "gui/dialog.h"
#include "ui/key_event.h"

// Display notifications of the data center (both parameters 0).
constexpr uint32_t WM_WAVE_UPDATE = gui::WM_APP + 1;  // 0x8001: new waveform data
constexpr uint32_t WM_DATA_UPDATE = gui::WM_APP + 2;  // 0x8002: new measured values

class CBaseDialog : public gui::CDialog, public CkeyEvent {
 public:
  CBaseDialog(int templateId, gui::CWnd* parent);

  void SetMainWnd(gui::WindowHandle mainWnd) { m_hMainWnd = mainWnd; }
  gui::WindowHandle GetMainWnd() const { return m_hMainWnd; }

  // In order: a first parameter of 27 (any message) is swallowed; 0x8001 and 0x8002 call
  // OnWaveUpdate / OnDataUpdate; a key-down of 8, 13, 37-40, 48, 50, 54, 69 or 115 makes the main
  // window active and focused and is posted to it unchanged; anything else gets the dialog's
  // handling. TRUE: handled here.
  bool PreTranslateMessage(gui::Msg& msg) override;

  // TRUE when the screen is the active window or has the keyboard focus.
  virtual bool IsActive();
  // Activates this screen's window when `wnd` is this screen; otherwise nothing.
  virtual void ActivateSelf(gui::CWnd* wnd);
  virtual void OnWaveUpdate() {}
  virtual void OnDataUpdate() {}

  // Post 0x8001 / 0x8002 to the screen (any thread); the result of posting.
  bool PostWaveUpdate() const;
  bool PostDataUpdate() const;

  // Clicks at (x, y) in screen coordinates through the normal touch path (twice when
  // doubleClick), puts the pointer back, gives the main window the focus and repaints the whole
  // screen without erasing it.
  void SimulateClick(int x, int y, bool doubleClick);

 protected:
  gui::WindowHandle m_hMainWnd = 0;
};
