// Button control: push button, default push button, check box, radio button, group box and
// owner-drawn button. A press and release inside sends BN_CLICKED to the parent; automatic check
// boxes toggle and automatic radio buttons check themselves and clear the other radio buttons of
// their group (from the WS_GROUP control up to the next).
#pragma once
#include "gui/window.h"

namespace gui {

constexpr uint32_t BS_PUSHBUTTON = 0x0;
constexpr uint32_t BS_DEFPUSHBUTTON = 0x1;
constexpr uint32_t BS_CHECKBOX = 0x2;
constexpr uint32_t BS_AUTOCHECKBOX = 0x3;
constexpr uint32_t BS_RADIOBUTTON = 0x4;
constexpr uint32_t BS_GROUPBOX = 0x7;
constexpr uint32_t BS_AUTORADIOBUTTON = 0x9;
constexpr uint32_t BS_OWNERDRAW = 0xB;
constexpr uint32_t BS_TYPEMASK = 0xF;

constexpr int BST_UNCHECKED = 0;
constexpr int BST_CHECKED = 1;

class CButton : public CWnd {
 public:
  uint32_t GetButtonType() const { return GetStyle() & BS_TYPEMASK; }
  int GetCheck() const { return m_Check; }
  void SetCheck(int check);
  bool IsPushed() const { return m_Pushed; }
  // Presses the button as a click would (BN_CLICKED, automatic check state).
  void Click();
  const char* GetClassName() const override { return "BUTTON"; }
  CtlColorKind GetCtlColorKind() const override { return CtlColorKind::Button; }
  LRESULT WindowProc(uint32_t msg, WPARAM w, LPARAM l) override;

 protected:
  // Owner-drawn buttons: draws the button; false leaves it to the parent (OnDrawItem).
  virtual bool DrawItem(DrawItemInfo& info) { return false; }
  void OnPaint(CDC& dc) override;
  void OnLButtonDown(Point p) override;
  void OnLButtonUp(Point p) override;
  void OnKeyDown(uint32_t key, uint32_t repeat) override;
  void OnKeyUp(uint32_t key) override;
  void OnSetFocus(CWnd* old) override { Invalidate(); }
  void OnKillFocus(CWnd* next) override;
  bool OnReflect(uint32_t msg, WPARAM w, LPARAM l, LRESULT* result) override;
  bool OnEraseBkgnd(CDC& dc) override;
  Color GetBackgroundColor() const override;

 private:
  void SetPushed(bool pushed);
  int m_Check = BST_UNCHECKED;
  bool m_Pushed = false;
};

}  // namespace gui
