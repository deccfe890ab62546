// The key interface of every key-driven object (pages and the navigation tree): the main window
// hands each front-panel key to the current key target through it.
#pragma once
#include <cstdint>

// Front-panel key codes (virtual-key codes).
constexpr uint32_t KEY_BACK = 8;
constexpr uint32_t KEY_OK = 13;
constexpr uint32_t KEY_ESCAPE = 27;
constexpr uint32_t KEY_LEFT = 37;
constexpr uint32_t KEY_UP = 38;
constexpr uint32_t KEY_RIGHT = 39;
constexpr uint32_t KEY_DOWN = 40;
constexpr uint32_t KEY_SHORTCUT_0 = 48;
constexpr uint32_t KEY_SHORTCUT_2 = 50;
constexpr uint32_t KEY_SHORTCUT_6 = 54;
constexpr uint32_t KEY_SHORTCUT_E = 69;
constexpr uint32_t KEY_EXIT = 115;

class CkeyEvent {
 public:
  CkeyEvent() = default;
  virtual ~CkeyEvent() = default;

  // An arrow key went down (and repeats while held). Empty by default.
  virtual void OnPressLeft() {}
  virtual void OnPressRight() {}
  virtual void OnPressUp() {}
  virtual void OnPressDown() {}
  // A key was released. The defaults write "Not Implement CkeyEvent OnKey...\r\n" to the debug
  // output and do nothing else.
  virtual void OnKeyLeft();
  virtual void OnKeyRight();
  virtual void OnKeyUp();
  virtual void OnKeyDown();
  virtual void OnKeyOk();
  virtual void OnKeyCancel();
  // The object becomes / stops being the key target. Empty by default.
  virtual void OnSetKeyFocus() {}
  virtual void OnKillKeyFocus() {}
  // Non-zero while the target edits: back and the shortcut keys then cancel the editing.
  virtual int GetEditState() { return m_EditState; }
  virtual void SetEditState(int state) { m_EditState = state; }
  // A second state word nothing uses.
  virtual int GetState2() { return m_State2; }
  virtual void SetState2(int state) { m_State2 = state; }

 private:
  int32_t m_EditState = 0;
  int32_t m_State2 = 0;
};
