// The six-digit settings password. The registry holds only the lower-case hexadecimal MD5
// digest of it (HKEY_LOCAL_MACHINE "SOFTWARE\Apps\KELV" value "Password"); a device without a
// stored digest gets the digest of the factory default password, a build setting
// (KX_FACTORY_SETTINGS_PASSWORD), on the first check. CPasswordAuthen runs the password prompt
// on the on-screen keyboard.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/input_validators.h"

inline constexpr char kPasswordKeyPath[] = "SOFTWARE\\Apps\\KELV";

// Stores the digest of `password` as typed (no check of its characters); 1 on success.
int32_t StoreSettingsPasswordDigest(std::string_view password);
// Writes the digest of the factory default password; 1 on success.
int32_t CreateSettingsPasswordKey();
// 1 when the text is the stored password; a keyboard validator.
int32_t CheckSettingsPassword(std::string_view text);
// Stores the digest of `newText` when `oldText` is the stored password and `newText` is six
// decimal digits; 1 on success.
int32_t ChangeSettingsPassword(std::string_view oldText, std::string_view newText);

// Modal results of the keyboard.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kKeyboardLayoutNumeric = 2;
inline constexpr int kKeyboardLayoutPassword = 3;

struct SoftKeyboardSetup {
  std::string title;
  std::string prompt;
  CheckFunc validator = nullptr;  // on Enter; the keyboard stays open while it refuses
  CheckFunc filter = nullptr;     // after every change; null: none
  std::string errorText;          // shown when the validator refuses
  int maxLength = 0;
  int layout = kKeyboardLayoutNumeric;
};

// The on-screen keyboard, implemented by the UI toolkit.
class ISoftKeyboard {
 public:
  virtual ~ISoftKeyboard() = default;
  // Runs the keyboard modally: kIdOk after Enter on a text the validator accepted, kIdCancel
  // when the user cancelled.
  virtual int RunModal(const SoftKeyboardSetup& setup) = 0;
};

class CPasswordAuthen {
 public:
  // The keyboard the prompt runs on (the UI toolkit sets it at start-up).
  void SetKeyboard(ISoftKeyboard* keyboard) { m_Keyboard = keyboard; }
  // Prompts; 1 when the password was accepted.
  int32_t Authenticate();
  // Runs the keyboard: accepted sets the flag, cancelled (or no keyboard) clears it, any other
  // result leaves it; returns the flag.
  int32_t Prompt();
  // Nothing in this system starts an expiry of the authentication, so there is none to end:
  // returns 0 and keeps the flag.
  int32_t Logout() { return 0; }
  int32_t IsAuthenticated() const { return m_Authenticated; }

 private:
  int32_t m_Authenticated = 0;
  ISoftKeyboard* m_Keyboard = nullptr;
};

// The program's one instance.
extern CPasswordAuthen g_PasswordAuthen;

// The settings login of the settings and file screens: prompts on g_PasswordAuthen every time;
// non-zero when the password was accepted.
int32_t AuthenticatePassword();
// Ends the settings login; 0 when none was active.
int32_t ClearPasswordAuthen();
