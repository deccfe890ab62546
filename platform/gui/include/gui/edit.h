// Single-line edit control. Text is UTF-8; positions and the limit count characters (code
// points). Typing replaces the selection; a change sends EN_CHANGE, typing beyond the limit
// EN_MAXTEXT (and is refused). The caret blinks on a 500 ms timer while the edit has the focus.
#pragma once
#include <string>

#include "gui/window.h"

namespace gui {

constexpr uint32_t ES_LEFT = 0x0000;
constexpr uint32_t ES_CENTER = 0x0001;
constexpr uint32_t ES_RIGHT = 0x0002;
constexpr uint32_t ES_PASSWORD = 0x0020;
constexpr uint32_t ES_READONLY = 0x0800;
constexpr uint32_t ES_NUMBER = 0x2000;  // only the digits 0-9 can be typed

class CEdit : public CWnd {
 public:
  void SetLimitText(int maxChars);  // 0: no limit
  int GetLimitText() const { return m_Limit; }
  void SetSel(int start, int end);  // end -1: to the end; the caret goes to `end`
  void GetSel(int* start, int* end) const;
  int GetCaret() const { return m_Caret; }
  bool IsCaretShown() const { return m_CaretOn; }
  // Replaces the selection with text as if typed (limit applies); EN_CHANGE when it changed.
  void ReplaceSel(const std::string& text);
  const char* GetClassName() const override { return "EDIT"; }
  CtlColorKind GetCtlColorKind() const override { return CtlColorKind::Edit; }
  LRESULT WindowProc(uint32_t msg, WPARAM w, LPARAM l) override;

 protected:
  void OnPaint(CDC& dc) override;
  void OnChar(uint32_t codePoint) override;
  void OnKeyDown(uint32_t key, uint32_t repeat) override;
  void OnLButtonDown(Point p) override;
  void OnSetFocus(CWnd* old) override;
  void OnKillFocus(CWnd* next) override;
  void OnTimer(uintptr_t id) override;

 private:
  void MoveCaret(int pos);
  int Length() const;
  int m_Limit = 0;
  int m_Caret = 0;
  int m_Anchor = 0;  // the selection runs from the anchor to the caret
  bool m_CaretOn = false;
};

}  // namespace gui
