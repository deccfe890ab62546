// Driving the modal windows of the settings pages from a test: whenever the modal loop runs dry
// the idle hook runs the next scripted step on the top window.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "gui/desktop.h"
#include "soft_keyboard.h"

namespace settingstest {

inline gui::Point Centre(const gui::Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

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

// The keypad key of a character: digits and '.'.
inline int KeypadKeyId(char c) { return c == '.' ? IDC_KB_DOT : c == '0' ? 1358 : 1349 + (c - '1'); }

// One scripted step per idle turn; after the last step `onEnd` runs on every idle turn (a
// test ends what is still open there). Each step is followed by an empty post so the modal
// loop comes back. Steps run while the keyboard is the top window: `Type` taps the keys of the
// text, `Enter` taps Enter.
class CModalScript {
 public:
  using Step = std::function<void()>;
  void Add(Step step) { m_Steps.push_back(std::move(step)); }
  void Type(const std::string& text) {
    for (char c : text)
      Add([c] {
        if (auto* kb = TopWindow<CSoftKeybordDlg>()) TapAt(Centre(kb->Key(KeypadKeyId(c))->GetWindowRect()));
      });
  }
  void Enter() {
    Add([] {
      if (auto* kb = TopWindow<CSoftKeybordDlg>()) TapAt(Centre(kb->Key(IDC_KB_ENTER)->GetWindowRect()));
    });
  }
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

}  // namespace settingstest
