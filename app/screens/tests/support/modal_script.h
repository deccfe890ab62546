// Driving modal windows from a test: whenever the modal loop runs dry the desktop's idle hook
// runs the next scripted step, on whatever window is on top.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "gui/desktop.h"
#include "ui/soft_keyboard.h"

namespace screentest {

inline gui::Point Centre(const gui::Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// A touch (down and up) at a screen point, not pumped (the modal loop handles it).
inline void TapAt(gui::Point p) {
  gui::CDesktop::Get()->InjectTouch(p, gui::TouchAction::Down);
  gui::CDesktop::Get()->InjectTouch(p, gui::TouchAction::Up);
}

// The window on top of the desktop as a T; null when it is something else.
template <typename T>
T* TopWindow() {
  const auto& tops = gui::CDesktop::Get()->TopLevels();
  return tops.empty() ? nullptr : dynamic_cast<T*>(tops.back());
}

// The on-screen keyboard's key of a typed character: digits, '.', 'C' (clear), '\n' (Enter).
inline int KeyboardKeyId(char c) {
  if (c == '\n') return IDC_KB_ENTER;
  if (c == 'C') return IDC_KB_CLEAR;
  if (c == '.') return IDC_KB_DOT;
  return c == '0' ? 1358 : 1349 + (c - '1');
}

// Taps the key of `c` on the keyboard on top, if one is.
inline void TapKeyboard(char c) {
  if (auto* kb = TopWindow<CSoftKeybordDlg>()) TapAt(Centre(kb->Key(KeyboardKeyId(c))->GetWindowRect()));
}

// One scripted step per idle turn; after the last step `onEnd` runs on every idle turn (a test
// ends what is still open there). Each turn is followed by an empty post so the modal loop
// comes back. `Type` taps the keyboard keys of a text, one per turn.
class CModalScript {
 public:
  using Step = std::function<void()>;
  void Add(Step step) { m_Steps.push_back(std::move(step)); }
  void Type(const std::string& text) {
    for (char c : text) Add([c] { TapKeyboard(c); });
  }
  void Enter() { Type("\n"); }
  void Install(Step onEnd) {
    m_OnEnd = std::move(onEnd);
    gui::CDesktop::Get()->SetIdleHook([this] {
      if (m_Next < m_Steps.size()) m_Steps[m_Next++]();
      else if (m_OnEnd) m_OnEnd();
      const auto& tops = gui::CDesktop::Get()->TopLevels();
      if (!tops.empty()) tops.back()->PostMessage(0);
    });
  }
  bool Done() const { return m_Next >= m_Steps.size(); }

 private:
  std::vector<Step> m_Steps;
  size_t m_Next = 0;
  Step m_OnEnd;
};

}  // namespace screentest
