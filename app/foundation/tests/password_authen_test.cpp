#include "foundation/password_authen.h"

#include <gtest/gtest.h>

#include <vector>

#include "ce/registry.h"
#include "foundation/md5.h"
#include "temp_device_dir.h"

namespace {

constexpr char kFactory[] = KX_FACTORY_SETTINGS_PASSWORD;

// The factory password with its last digit changed.
std::string LastDigitChanged(std::string p) {
  p.back() = p.back() == '9' ? '0' : static_cast<char>(p.back() + 1);
  return p;
}

class PasswordTest : public ::testing::Test {
 protected:
  TempDeviceDir m_Device;
};

TEST_F(PasswordTest, FirstCheckCreatesTheFactoryDigest) {
  EXPECT_FALSE(ce::registry::GetString(kPasswordKeyPath, "Password"));
  EXPECT_EQ(CheckSettingsPassword(LastDigitChanged(kFactory)), 0);
  EXPECT_EQ(ce::registry::GetString(kPasswordKeyPath, "Password"), Md5Hex(kFactory));
  EXPECT_EQ(CheckSettingsPassword(kFactory), 1);
  EXPECT_EQ(CheckSettingsPassword(std::string(kFactory).substr(0, 5)), 0);
  EXPECT_EQ(CheckSettingsPassword(""), 0);
}

TEST_F(PasswordTest, ChangeNeedsTheOldPasswordAndSixDigits) {
  EXPECT_EQ(ChangeSettingsPassword("", "654321"), 0);
  EXPECT_EQ(ChangeSettingsPassword(LastDigitChanged(kFactory), "654321"), 0);
  for (const char* bad : {"65432", "6543210", "65432a", "65.321", ""})
    EXPECT_EQ(ChangeSettingsPassword(kFactory, bad), 0) << bad;
  EXPECT_EQ(CheckSettingsPassword(kFactory), 1);
  EXPECT_EQ(ChangeSettingsPassword(kFactory, "654321"), 1);
  EXPECT_EQ(ce::registry::GetString(kPasswordKeyPath, "Password"), Md5Hex("654321"));
  EXPECT_EQ(CheckSettingsPassword("654321"), 1);
  EXPECT_EQ(CheckSettingsPassword(kFactory), 0);
}

// Keyboard test double: answers with a fixed result after trying the texts on the validator.
class TestKeyboard : public ISoftKeyboard {
 public:
  int RunModal(const SoftKeyboardSetup& setup) override {
    m_Setup = setup;
    for (const std::string& text : m_Typed) m_Verdicts.push_back(setup.validator(text));
    return m_Result;
  }
  int m_Result = kIdOk;
  std::vector<std::string> m_Typed;
  std::vector<int> m_Verdicts;
  SoftKeyboardSetup m_Setup;
};

TEST_F(PasswordTest, PromptRunsThePasswordKeyboard) {
  TestKeyboard keyboard;
  keyboard.m_Typed = {LastDigitChanged(kFactory), kFactory};
  CPasswordAuthen authen;
  EXPECT_EQ(authen.Authenticate(), 0);  // no keyboard: not accepted
  authen.SetKeyboard(&keyboard);
  EXPECT_EQ(authen.Authenticate(), 1);
  EXPECT_EQ(keyboard.m_Setup.title, "密码输入框");
  EXPECT_EQ(keyboard.m_Setup.prompt, "请输入6位密码:");
  EXPECT_EQ(keyboard.m_Setup.errorText, "密码输入错误");
  EXPECT_EQ(keyboard.m_Setup.maxLength, 6);
  EXPECT_EQ(keyboard.m_Setup.layout, kKeyboardLayoutPassword);
  EXPECT_EQ(keyboard.m_Verdicts, (std::vector<int>{0, 1}));

  EXPECT_EQ(authen.Logout(), 0);
  EXPECT_EQ(authen.IsAuthenticated(), 1);
  keyboard.m_Result = 0;  // neither OK nor cancel: the flag stays
  EXPECT_EQ(authen.Prompt(), 1);
  keyboard.m_Result = kIdCancel;
  EXPECT_EQ(authen.Authenticate(), 0);
  EXPECT_EQ(authen.IsAuthenticated(), 0);
}

TEST_F(PasswordTest, SettingsLoginPromptsOnTheProgramsInstanceEveryTime) {
  TestKeyboard keyboard;
  keyboard.m_Typed = {kFactory};
  g_PasswordAuthen.SetKeyboard(&keyboard);
  EXPECT_EQ(AuthenticatePassword(), 1);
  EXPECT_EQ(AuthenticatePassword(), 1);
  EXPECT_EQ(keyboard.m_Verdicts, (std::vector<int>{1, 1}));
  EXPECT_EQ(ClearPasswordAuthen(), 0);
  keyboard.m_Result = kIdCancel;
  EXPECT_EQ(AuthenticatePassword(), 0);
  g_PasswordAuthen.SetKeyboard(nullptr);
}

}  // namespace
