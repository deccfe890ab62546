// The on-screen keyboard over a settings field. The keyboard reads the text of its target
// window when it opens and writes the accepted text into it; a CKeyboardEdit makes its window
// text follow the value it shows, and takes a text written into it as its new value.
#pragma once
#include <string>

#include "foundation/input_validators.h"
#include "ui/pq_edit.h"

class CKeyboardEdit : public CPQEdit {
 public:
  // The window text becomes the value as the field shows it (an address as "a.b.c.d").
  void SyncWindowText();

 protected:
  // WM_SETTEXT: integer and decimal fields take the number (a text that is not one leaves the
  // value), an address field its four parts, a text field the whole text; the window text then
  // shows the value.
  gui::LRESULT WindowProc(uint32_t msg, gui::WPARAM w, gui::LPARAM l) override;

 private:
  void ApplyText(const std::string& text);
};

// Runs the on-screen keyboard modally (title string 106 "参数设置", the field's prompt string,
// validator and filter) with `target` receiving the accepted text; a CKeyboardEdit target
// first shows its value in its window text. True when the keyboard ended with an accepted text.
bool RunFieldKeyboard(gui::CWnd& target, const KeyboardField& field, int layout);
