// The password sub-page over the registry store of the settings password, and the system
// information sub-page against the simulated board.
#include <cstdio>

#include "board/panel.h"
#include "ce/registry.h"
#include "ui/msg_box.h"
#include "param_fir_fixture.h"
#include "ui/product_version.h"

namespace paramfirtest {
namespace {

using namespace gui;

// The digest as coreutils' md5sum gives it for the text.
std::string Md5sum(const std::string& text) {
  FILE* pipe = popen(("printf '%s' '" + text + "' | md5sum").c_str(), "r");
  if (!pipe) return {};
  char digest[33] = {};
  const size_t n = fread(digest, 1, 32, pipe);
  pclose(pipe);
  return std::string(digest, n);
}

std::optional<std::string> StoredDigest() { return ce::registry::GetString(kPasswordKeyPath, "Password"); }

class PasswordTest : public ParamFirTest {
 protected:
  void OpenPasswords() {
    OpenPage();
    Page().OnSetKeyFocus();
    Keys(
        "rrro"
        "d");
  }
  void Fill(const std::string& oldText, const std::string& newText, const std::string& again) {
    Control(IDC_OLD_PASSWORD)->SetWindowText(oldText);
    Control(IDC_NEW_PASSWORD)->SetWindowText(newText);
    Control(IDC_CONFIRM_PASSWORD)->SetWindowText(again);
  }
  // OK on the save button (a simulated tap); the texts of the boxes it shows.
  std::vector<std::string> Save() {
    while (Page().GetFocusedControl() != Control(IDC_SAVE)) Keys("d");
    return Boxes([&] { Keys("o"); });
  }
};

TEST_F(PasswordTest, FreshRegistryGetsTheFactoryDigest) {
  OpenPasswords();
  EXPECT_FALSE(StoredDigest());
  Fill(KX_FACTORY_SETTINGS_PASSWORD, "", "");
  EXPECT_EQ(Save(), std::vector<std::string>{"密码不能为空"});
  EXPECT_EQ(StoredDigest(), Md5sum(KX_FACTORY_SETTINGS_PASSWORD));
  EXPECT_EQ(m_Login.prompts, 0);  // the old password is the check
}

TEST_F(PasswordTest, ChangeFlow) {
  struct Case {
    const char* oldText;
    const char* newText;
    const char* again;
    std::vector<std::string> boxes;
    bool stored;
  };
  const Case cases[] = {
      {"", "654321", "654321", {}, false},
      {"111111", "654321", "654321", {"旧密码不正确!"}, false},
      {KX_FACTORY_SETTINGS_PASSWORD, "", "654321", {"密码不能为空"}, false},
      {KX_FACTORY_SETTINGS_PASSWORD, "654321", "", {"密码不能为空"}, false},
      {KX_FACTORY_SETTINGS_PASSWORD, "654321", "654320", {"两次密码不一致"}, false},
      {KX_FACTORY_SETTINGS_PASSWORD, "654321", "654321", {}, true},
      {KX_FACTORY_SETTINGS_PASSWORD, "1234.5", "1234.5", {}, true},  // stored as typed
  };
  ASSERT_TRUE(CreateSettingsPasswordKey());
  for (const Case& c : cases) {
    OpenPasswords();
    Fill(c.oldText, c.newText, c.again);
    EXPECT_EQ(Save(), c.boxes) << c.newText;
    EXPECT_EQ(StoredDigest(), Md5sum(c.stored ? c.newText : KX_FACTORY_SETTINGS_PASSWORD)) << c.newText;
    EXPECT_EQ(Control(IDC_OLD_PASSWORD)->GetWindowText(), c.stored ? "" : c.oldText) << c.newText;
    EXPECT_EQ(Page().GetPasswordMessage(), c.stored ? "保存密码成功" : "") << c.newText;
    ClosePage();
    CreateSettingsPasswordKey();
  }
}

TEST_F(PasswordTest, MessageLastsFiveSecondsOrUntilUp) {
  OpenPasswords();
  Fill(KX_FACTORY_SETTINGS_PASSWORD, "654321", "654321");
  Save();
  EXPECT_EQ(Page().GetPasswordMessage(), "保存密码成功");
  Desk().AdvanceTime(4999);
  Pump();
  EXPECT_EQ(Page().GetPasswordMessage(), "保存密码成功");
  Desk().AdvanceTime(1);
  Pump();
  EXPECT_EQ(Page().GetPasswordMessage(), "");
  Fill("654321", "123123", "123123");
  Save();
  EXPECT_EQ(Page().GetPasswordMessage(), "保存密码成功");
  Keys("u");
  EXPECT_EQ(Page().GetPasswordMessage(), "");
}

TEST_F(PasswordTest, DigestStoredUnderTheOtherCapitalisationIsFound) {
  ASSERT_TRUE(ce::registry::SetString(kPasswordKeyPath, "PassWord", Md5sum("246810")));
  OpenPasswords();
  Fill("246810", "135790", "135790");
  EXPECT_TRUE(Save().empty());
  EXPECT_EQ(StoredDigest(), Md5sum("135790"));
}

TEST_F(PasswordTest, KeyboardOnThePasswordFields) {
  OpenPasswords();
  std::vector<std::string> prompts;
  CModalScript script;
  script.Add([&] {
    if (auto* kb = TopWindow<CSoftKeybordDlg>()) {
      prompts.push_back(kb->GetDlgItem(IDC_KB_PROMPT)->GetWindowText());
      EXPECT_EQ(kb->GetLayout(), KEYBOARD_LAYOUT_PASSWORD);
    }
  });
  script.Type("12345");
  script.Enter();  // five characters: refused
  script.Add([] { EXPECT_NE(TopWindow<CPQMsgBox>(), nullptr); });
  script.Add([this] {
    Desk().InjectKey(KEY_BACK, true);  // the box
    Desk().InjectKey(KEY_BACK, false);
  });
  script.Type("6");
  script.Enter();
  RunScripted(script, [&] { Keys("o"); });  // OK: a double tap on the old password field
  EXPECT_EQ(prompts, std::vector<std::string>{"输入旧密码"});
  EXPECT_EQ(Control(IDC_OLD_PASSWORD)->GetWindowText(), "123456");
}

TEST(SoftwareVersionTextTest, CommasBecomeDots) {
  EXPECT_EQ(SoftwareVersionText("1, 2, 3, 4"), "V1.2.3.4");
  EXPECT_EQ(SoftwareVersionText("1.0.0"), "V1.0.0");
  EXPECT_EQ(SoftwareVersionText("Vx.x.x"), "VVx.x.x");
}

class VersionTest : public ParamFirTest {};

TEST_F(VersionTest, VersionsOfTheSimulatedBoard) {
  OpenPage();
  EXPECT_EQ(Control(IDC_OS_VERSION)->GetWindowText(), "V600");
  EXPECT_EQ(Control(IDC_HW_VERSION)->GetWindowText(), "V102");
  EXPECT_EQ(Control(IDC_DSP_VERSION)->GetWindowText(), "V0.00");  // the DSP has not reported
  std::string serial = Control(IDC_SERIAL_NUMBER)->GetWindowText();
  EXPECT_EQ(serial.size(), 19u) << serial;
  EXPECT_EQ(serial[4], '-');
  EXPECT_EQ(Control(IDC_SW_VERSION)->GetWindowText(), std::string("V") + BuildProductVersion());
}

TEST_F(VersionTest, UnreadableDriverShowsV0) {
  board::Identity().FailOpens(1);
  OpenPage();
  EXPECT_EQ(Control(IDC_OS_VERSION)->GetWindowText(), "V0");
  EXPECT_EQ(Control(IDC_HW_VERSION)->GetWindowText(), "V0");
  board::Identity().SetVersions(0x700, 0x103);
  Page().ShowVersionInfo();
  EXPECT_EQ(Control(IDC_OS_VERSION)->GetWindowText(), "V700");
  EXPECT_EQ(Control(IDC_HW_VERSION)->GetWindowText(), "V103");
  board::ResetDevices();
}

}  // namespace
}  // namespace paramfirtest
