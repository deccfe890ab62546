// An owner-drawn push button with three flat looks: normal, hot (pointer over it) and pressed;
// a click toggles between pressed and hot.
#pragma once
#include "gui/button.h"

constexpr int THREE_STATE_NORMAL = 0;
constexpr int THREE_STATE_HOT = 1;
constexpr int THREE_STATE_PRESSED = 2;

class CThreeStateBtn : public gui::CButton {
 public:
  static constexpr uintptr_t kHoverTimer = 1;

  CThreeStateBtn();
  ~CThreeStateBtn() override;

  void SetNormal() { SetLook(THREE_STATE_NORMAL); }
  void SetHot() { SetLook(THREE_STATE_HOT); }
  void SetPressed() { SetLook(THREE_STATE_PRESSED); }
  int GetLook() const { return m_State; }
  bool IsHovered() const { return m_Hover != 0; }
  // Posts WM_MOUSELEAVE when the pointer is outside the button.
  void CheckMouseLeave();

  gui::LRESULT WindowProc(uint32_t msg, gui::WPARAM w, gui::LPARAM l) override;

 protected:
  int OnCreate() override;
  bool DrawItem(gui::DrawItemInfo& info) override;
  bool OnEraseBkgnd(gui::CDC&) override { return false; }
  void OnMouseMove(gui::Point p) override;
  void OnLButtonDown(gui::Point p) override;
  void OnTimer(uintptr_t id) override;

 private:
  void SetLook(int state);

  int m_Hover = 0;
  uintptr_t m_HoverTimer = 0;
  int m_State = THREE_STATE_NORMAL;
  gui::CFont* m_Font = nullptr;
};
