// The status field of the main window: date, time (updated every second) and an icon for the
// link state of the two network ports. Hands the navigation keys it receives to its owner.
#pragma once
#include <memory>
#include <string>

#include "gui/dc.h"
#include "gui/static_control.h"

class CTimerStaticCtrl : public gui::CStatic {
 public:
  // Link states.
  static constexpr int kDisconnected = 0;
  static constexpr int kLinkA = 1;
  static constexpr int kLinkB = 2;
  static constexpr int kLinkBoth = 3;
  // Right edge of the link icon (drawn at x = 6, 24 pixels wide).
  static constexpr int kIconRight = 30;

  CTimerStaticCtrl() = default;
  ~CTimerStaticCtrl() override;

  // Keeps the owner, loads the icons and fonts, builds the image with the current date and time
  // and starts the one-second timer. Called once the control is placed.
  void Init(gui::WindowHandle owner);
  // Set the link state; a change writes one debug line and redraws the image.
  void SetLinkBoth() { SetLinkState(kLinkBoth); }
  void SetLinkA() { SetLinkState(kLinkA); }
  void SetLinkB() { SetLinkState(kLinkB); }
  void SetDisconnected() { SetLinkState(kDisconnected); }
  void StartTimer();
  void StopTimer();

  // A key-down of back, an arrow or a shortcut key goes to the owner as a key-up; TRUE then.
  bool PreTranslateMessage(gui::Msg& msg) override;

  int GetLinkState() const { return m_LinkState; }
  const std::string& GetDateText() const { return m_DateText; }
  const std::string& GetTimeText() const { return m_TimeText; }

 protected:
  void OnPaint(gui::CDC& dc) override;
  void OnTimer(uintptr_t id) override;
  void OnDestroy() override;

 private:
  void SetLinkState(int state);
  void ReadClock();
  void DrawImage();
  int FittedX(const gui::CDC& dc, const std::string& text, int x) const;
  void ReleaseResources();

  gui::WindowHandle m_hOwner = 0;
  gui::CBitmap m_IconBoth, m_IconA, m_IconB, m_IconDisconnected;
  std::string m_DateText, m_TimeText;
  uintptr_t m_TimerId = uintptr_t(-1);
  int m_LinkState = kDisconnected;
  gui::CFont* m_pDateFont = nullptr;
  gui::CFont* m_pTimeFont = nullptr;
  gui::CBitmap m_Image;
  std::unique_ptr<gui::CDC> m_pImageDC;
};
