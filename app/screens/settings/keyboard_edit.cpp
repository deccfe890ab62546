#include "screens/settings/keyboard_edit.h"

#include <charconv>
#include <cstdlib>

#include "ui/soft_keyboard.h"
#include "foundation/string_table.h"

namespace {

bool ParseInt(const std::string& text, int32_t* value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, *value);
  return ec == std::errc() && ptr == end;
}

bool ParseFloat(const std::string& text, float* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  const float parsed = std::strtof(text.c_str(), &end);
  if (end != text.c_str() + text.size()) return false;
  *value = parsed;
  return true;
}

}  // namespace

void CKeyboardEdit::SyncWindowText() {
  std::string shown;
  if (GetMode() == kAddress || GetMode() == kText) GetText(&shown);
  else shown = ShownText();
  if (!IsWindow()) return;
  CPQEdit::WindowProc(gui::WM_SETTEXT, 0, gui::LPARAM(shown.c_str()));
}

gui::LRESULT CKeyboardEdit::WindowProc(uint32_t msg, gui::WPARAM w, gui::LPARAM l) {
  if (msg != gui::WM_SETTEXT) return CPQEdit::WindowProc(msg, w, l);
  ApplyText(l ? reinterpret_cast<const char*>(l) : "");
  SyncWindowText();
  return 1;
}

void CKeyboardEdit::ApplyText(const std::string& text) {
  switch (GetMode()) {
    case kInteger: {
      int32_t value;
      if (ParseInt(text, &value)) SetIntValue(value);
      break;
    }
    case kDecimal: {
      float value;
      if (ParseFloat(text, &value)) SetFloatValue(value);
      break;
    }
    case kAddress: SetText(text, false); break;
    default: SetText(text, true); break;
  }
}

bool RunFieldKeyboard(gui::CWnd& target, const KeyboardField& field, int layout) {
  if (auto* edit = dynamic_cast<CKeyboardEdit*>(&target)) edit->SyncWindowText();
  std::string title, prompt;
  LoadResString(title, kParamKeyboardTitleId);
  LoadResString(prompt, field.promptId);
  CSoftKeybordDlg keyboard(nullptr);
  keyboard.SetTitle(title);
  keyboard.SetPrompt(prompt);
  keyboard.SetLayout(layout);
  if (CheckFunc check = field.validator) keyboard.SetValidator([check](std::string& text) { return check(text); });
  if (CheckFunc check = field.filter) keyboard.SetInputFilter([check](std::string& text) { return check(text); });
  keyboard.SetTargetWnd(&target);
  return keyboard.DoModal() == gui::IDOK;
}
