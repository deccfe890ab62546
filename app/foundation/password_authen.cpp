#include "foundation/password_authen.h"

#include "ce/registry.h"
#include "foundation/md5.h"
#include "foundation/string_table.h"
#include "foundation/system_helpers.h"

#ifndef KX_FACTORY_SETTINGS_PASSWORD
#error "KX_FACTORY_SETTINGS_PASSWORD (six digits) is a build setting"
#endif

namespace {

constexpr char kPasswordValue[] = "Password";
constexpr size_t kDigestChars = 32;
constexpr size_t kMaxPasswordBytes = 260;

bool IsSixDigits(std::string_view text) {
  if (text.size() != 6) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// Digest of the text narrowed to the OEM code page; false when it does not narrow.
bool PasswordDigest(std::string_view text, std::string* digest) {
  char narrow[kMaxPasswordBytes];
  if (!WideToMultiByte(kCodePageOem, text, narrow, sizeof(narrow))) return false;
  *digest = Md5Hex(narrow);
  return true;
}

}  // namespace

int32_t StoreSettingsPasswordDigest(std::string_view password) {
  std::string digest;
  return PasswordDigest(password, &digest) && ce::registry::SetString(kPasswordKeyPath, kPasswordValue, digest) ? 1 : 0;
}

CPasswordAuthen g_PasswordAuthen;

int32_t CreateSettingsPasswordKey() {
  static_assert(sizeof(KX_FACTORY_SETTINGS_PASSWORD) == 7, "six digits");
  return StoreSettingsPasswordDigest(KX_FACTORY_SETTINGS_PASSWORD);
}

int32_t CheckSettingsPassword(std::string_view text) {
  auto stored = ce::registry::GetString(kPasswordKeyPath, "PassWord");
  if (!stored) {
    if (!CreateSettingsPasswordKey()) return 0;
    stored = ce::registry::GetString(kPasswordKeyPath, "PassWord");
  }
  if (!stored) {
    TraceError("读取密码注册表文件失败");
    return 0;
  }
  std::string digest;
  if (!PasswordDigest(text, &digest)) return 0;
  return stored->size() >= kDigestChars && stored->compare(0, kDigestChars, digest) == 0 ? 1 : 0;
}

int32_t ChangeSettingsPassword(std::string_view oldText, std::string_view newText) {
  if (oldText.empty()) {
    TraceError("Old password was Empty!\r\n");
    return 0;
  }
  if (!CheckSettingsPassword(oldText)) {
    TraceError("输入的旧密码不正确，请确认!");
    return 0;
  }
  if (!IsSixDigits(newText)) {
    TraceError("新密码必须是6位数字");
    return 0;
  }
  if (!StoreSettingsPasswordDigest(newText)) {
    TraceError("修改密码-无法打开密码注册表");
    return 0;
  }
  return 1;
}

int32_t AuthenticatePassword() { return g_PasswordAuthen.Authenticate(); }

int32_t ClearPasswordAuthen() { return g_PasswordAuthen.Logout(); }

int32_t CPasswordAuthen::Authenticate() { return Prompt() ? 1 : 0; }

int32_t CPasswordAuthen::Prompt() {
  if (!m_Keyboard) {
    m_Authenticated = 0;
    return m_Authenticated;
  }
  SoftKeyboardSetup setup;
  LoadResString(setup.title, 104);
  LoadResString(setup.prompt, 105);
  setup.validator = [](std::string_view text) -> int { return CheckSettingsPassword(text); };
  setup.errorText = "密码输入错误";
  setup.maxLength = 6;
  setup.layout = kKeyboardLayoutPassword;
  const int result = m_Keyboard->RunModal(setup);
  if (result == kIdOk) m_Authenticated = 1;
  else if (result == kIdCancel) m_Authenticated = 0;
  return m_Authenticated;
}
