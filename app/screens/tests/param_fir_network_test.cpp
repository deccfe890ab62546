// The network sub-page over the device folder's adapter table and registry: loading, editing
// with the keys and the on-screen keyboard, saving behind the settings password.
#include <thread>

#include "foundation/global_tables.h"
#include "ui/msg_box.h"
#include "param_fir_fixture.h"
#include "foundation/param_mgr.h"
#include "foundation/param_setter.h"

namespace paramfirtest {
namespace {

using namespace gui;

const std::string kLan1Key = "comm\\DM9CE1\\parms\\tcpip";
const std::string kLan2Key = "comm\\DM9CE2\\parms\\tcpip";

class NetworkTest : public ParamFirTest {
 protected:
  void OpenNetwork(bool adapters = true) {
    OpenPage(adapters);
    Page().OnSetKeyFocus();
    Keys(
        "ro"
        "d");
  }
  // Edits a field of the focused grid row in place: OK, the new text, OK.
  void EditInPlace(int id, const std::string& text) {
    Keys("o");
    Edit(id).SetText(text, false);
    Keys("o");
  }
  // Runs a save from the save row (OK on it); the texts of any boxes it shows are collected.
  std::vector<std::string> SaveFromKeys() {
    while (Page().GetFocusedControl() != Control(IDC_SAVE)) Keys("d");
    return Boxes([&] { Keys("o"); });
  }
  void SetBaudRate(int32_t rate) {
    SYSPARAM system{};
    CParamMgr::GetInstance()->GetSysParam(&system);
    system.SerialBand = rate;
    ASSERT_TRUE(CParamMgr::GetInstance()->SetSysParam(system));
  }
  void TearDown() override {
    SetBaudRate(9600);
    ParamFirTest::TearDown();
  }
};

TEST_F(NetworkTest, FieldsShowTheStoredSettings) {
  OpenNetwork();
  const std::pair<int, std::string> fields[] = {{IDC_LAN1_IP, "192.168.1.100"},    {IDC_LAN1_MASK, "255.255.255.0"},
                                                {IDC_LAN1_GATEWAY, "192.168.1.1"}, {IDC_LAN1_MAC, "00-1A-2B-3C-4D-01"},
                                                {IDC_LAN2_IP, "10.0.0.5"},         {IDC_LAN2_MASK, "255.0.0.0"},
                                                {IDC_LAN2_GATEWAY, "10.0.0.1"},    {IDC_LAN2_MAC, "00-1A-2B-3C-4D-02"}};
  for (const auto& [id, text] : fields) EXPECT_EQ(EditText(id), text) << id;
  auto& com1 = dynamic_cast<CComboBoxExtend&>(*Control(IDC_COMBO_BAND));
  EXPECT_EQ(com1.GetCount(), 7);
  EXPECT_EQ(com1.GetCurSelText(), "9600kbps");
  EXPECT_EQ(dynamic_cast<CComboBoxExtend&>(*Control(IDC_COMBO_DHCP)).GetCurSel(), 0);
}

TEST_F(NetworkTest, SavesOnlyChangedValuesBehindThePassword) {
  OpenNetwork();
  m_Hub.Take();
  Keys("dd");
  EditInPlace(IDC_LAN1_GATEWAY, "192.168.1.254");
  EXPECT_TRUE(Enabled(IDC_SAVE));
  EXPECT_TRUE(SaveFromKeys().empty());
  EXPECT_EQ(m_Login.prompts, 1);
  EXPECT_EQ(ce::registry::GetString(kLan1Key, "DefaultGateway"), "192.168.1.254");
  EXPECT_EQ(ce::registry::GetString(kLan1Key, "IPAddress"), "192.168.1.100");
  EXPECT_EQ(kxtest::RebindLog(), "DM9CE1\n");
  EXPECT_EQ(m_Hub.TakeMessages(MSGID_SETTINGS_SAVED), std::vector<int32_t>{1});
  EXPECT_FALSE(Enabled(IDC_SAVE));
  EXPECT_FALSE(Page().IsModified());
  // The password is asked again for the next save.
  Keys("uuu");
  EditInPlace(IDC_LAN1_IP, "192.168.1.101");
  EXPECT_TRUE(SaveFromKeys().empty());
  EXPECT_EQ(m_Login.prompts, 2);
  EXPECT_EQ(ce::registry::GetString(kLan1Key, "IPAddress"), "192.168.1.101");
}

TEST_F(NetworkTest, RefusedPasswordSavesNothing) {
  OpenNetwork();
  m_Login.result = kIdCancel;
  EditInPlace(IDC_LAN1_IP, "192.168.1.101");
  EXPECT_TRUE(SaveFromKeys().empty());
  EXPECT_EQ(ce::registry::GetString(kLan1Key, "IPAddress"), "192.168.1.100");
  EXPECT_EQ(EditText(IDC_LAN1_IP), "192.168.1.101");
  EXPECT_TRUE(Enabled(IDC_SAVE));
}

TEST_F(NetworkTest, EqualAddressesAreRefusedAndTheFieldsComeBack) {
  OpenNetwork();
  Keys("r");
  EditInPlace(IDC_LAN2_IP, "192.168.1.100");
  EXPECT_EQ(SaveFromKeys(), std::vector<std::string>{"IP地址不能一致"});
  EXPECT_EQ(EditText(IDC_LAN2_IP), "10.0.0.5");
  EXPECT_EQ(ce::registry::GetString(kLan2Key, "IPAddress"), "10.0.0.5");
  EXPECT_EQ(kxtest::RebindLog(), "");
  EXPECT_FALSE(Enabled(IDC_SAVE));
}

TEST_F(NetworkTest, DhcpAdapterIsSavedWithFixedAddresses) {
  kxtest::AdapterSetup dhcp = kLan1;
  dhcp.dhcp = 1;
  kxtest::InstallAdapter(dhcp);
  kxtest::InstallAdapter(kLan2);
  ASSERT_TRUE(ce::registry::SetString(kLan1Key, "AutoIP", "192.168.7.7"));
  ASSERT_TRUE(ce::registry::SetString(kLan1Key, "AutoMask", "255.255.0.0"));
  OpenNetwork(false);
  EXPECT_EQ(EditText(IDC_LAN1_IP), "192.168.7.7");
  auto& dhcpBox = dynamic_cast<CComboBoxExtend&>(*Control(IDC_COMBO_DHCP));
  EXPECT_EQ(dhcpBox.GetCurSel(), 1);
  Keys("rdd");
  EditInPlace(IDC_LAN2_GATEWAY, "10.0.0.2");
  EXPECT_TRUE(SaveFromKeys().empty());
  EXPECT_EQ(ce::registry::GetDword(kLan1Key, "EnableDHCP"), 0u);
  EXPECT_EQ(dhcpBox.GetCurSel(), 0);  // reloaded
  EXPECT_EQ(EditText(IDC_LAN1_IP), ce::registry::GetString(kLan1Key, "IPAddress"));
  // The address and mask it showed under DHCP, not the old fixed ones.
  EXPECT_EQ(ce::registry::GetString(kLan1Key, "IPAddress"), "192.168.7.7");
  EXPECT_EQ(ce::registry::GetString(kLan1Key, "SubnetMask"), "255.255.0.0");
}

TEST_F(NetworkTest, RateOutsideTheTableShowsTheFirstEntryAndIsSavedAsIt) {
  SetBaudRate(128000);
  OpenNetwork();
  EXPECT_EQ(dynamic_cast<CComboBoxExtend&>(*Control(IDC_COMBO_BAND)).GetCurSelText(), "4800kbps");
  EditInPlace(IDC_LAN1_IP, "192.168.1.101");
  EXPECT_TRUE(SaveFromKeys().empty());
  SYSPARAM system{};
  CParamMgr::GetInstance()->GetSysParam(&system);
  EXPECT_EQ(system.SerialBand, 4800);
  EXPECT_NE(ConfigText().find("SerialBand=4800"), std::string::npos);
}

TEST_F(NetworkTest, MissingAdapterShowsZerosAndCannotBeEdited) {
  kxtest::InstallAdapter(kLan1);
  OpenNetwork(false);
  EXPECT_EQ(EditText(IDC_LAN2_IP), "0.0.0.0");
  EXPECT_EQ(EditText(IDC_LAN2_MAC), "00-00-00-00-00-00");
  bool traced = false;
  for (const std::string& line : TakeDebug()) traced |= line.find("DM9CE2 网卡读取失败!") != std::string::npos;
  EXPECT_TRUE(traced);
  Keys(
      "r"
      "o"
      "u");
  EXPECT_EQ(EditText(IDC_LAN2_IP), "0.0.0.0");
}

TEST_F(NetworkTest, FailedWriteShowsTheErrorAndWhatIsStored) {
  OpenNetwork();
  Keys("r");
  EditInPlace(IDC_LAN2_IP, "10.0.0.6");
  // The second adapter's settings disappear before the save.
  ASSERT_TRUE(ce::registry::DeleteValue(kLan2Key, "EnableDHCP"));
  EXPECT_EQ(SaveFromKeys(), std::vector<std::string>{"保存IP地址失败!"});
  EXPECT_EQ(EditText(IDC_LAN2_IP), "0.0.0.0");
  EXPECT_FALSE(Enabled(IDC_SAVE));
}

TEST_F(NetworkTest, ProtocolSideChangeReloadsInTheUserInterfaceThread) {
  OpenNetwork();
  std::thread remote([] { CParamSetter::GetInstance().SetNetworkParam(1, 2, "192.168.1.200"); });
  remote.join();
  EXPECT_EQ(EditText(IDC_LAN1_GATEWAY), "192.168.1.1");  // only posted so far
  Pump();
  EXPECT_EQ(EditText(IDC_LAN1_GATEWAY), "192.168.1.200");
}

TEST_F(NetworkTest, AddressChecksInPlace) {
  struct Case {
    int downs;
    std::string text;
    bool accepted;
  };
  const Case cases[] = {{1, "255.255.255.0", true},
                        {1, "255.0.255.0", false},
                        {0, "0.0.0.0", false},
                        {0, "255.255.255.255", false},
                        {2, "192.168.1.2", true}};
  for (const Case& c : cases) {
    OpenNetwork();
    for (int i = 0; i < c.downs; ++i) Keys("d");
    const int id = Page().GetFocusedControl()->GetDlgCtrlID();
    const std::string before = EditText(id);
    Keys("o");
    Edit(id).SetText(c.text, false);
    const std::vector<std::string> boxes = Boxes([&] { Keys("o"); });
    EXPECT_EQ(EditText(id), c.accepted ? c.text : before) << c.text;
    EXPECT_EQ(boxes, c.accepted ? std::vector<std::string>{} : std::vector<std::string>{"请检查IP范围"}) << c.text;
    EXPECT_EQ(Page().GetEditState(), 0) << c.text;
    ClosePage();
  }
}

// Double taps open the on-screen keyboard with the field's prompt; an accepted text goes into
// the field and counts as a change.
class KeyboardTest : public NetworkTest {
 protected:
  void DoubleTap(int id) {
    const Point p = screentest::Centre(Control(id)->GetWindowRect());
    screentest::TapAt(p);
    screentest::TapAt(p);
  }
  // Double-taps the field and types `text`; returns the prompts of the keyboards that opened
  // and whether a keyboard was still open after Enter.
  std::vector<std::string> TypeInto(int id, const std::string& text, bool* stayedOpen = nullptr) {
    std::vector<std::string> prompts;
    CModalScript script;
    script.Add([&] {
      if (auto* kb = TopWindow<CSoftKeybordDlg>()) {
        prompts.push_back(kb->GetDlgItem(IDC_KB_PROMPT)->GetWindowText());
        kb->Edit().SetWindowText("");
      }
    });
    script.Type(text);
    script.Enter();
    script.Add([&] {
      if (stayedOpen)
        *stayedOpen =
            !Desk().TopLevels().empty() && TopWindow<CSoftKeybordDlg>() == nullptr && TopWindow<CPQMsgBox>() != nullptr;
    });
    RunScripted(script, [&] {
      DoubleTap(id);
      Pump();
    });
    return prompts;
  }
};

TEST_F(KeyboardTest, AddressTypedOnTheKeyboard) {
  OpenNetwork();
  EXPECT_EQ(TypeInto(IDC_LAN1_IP, "192.168.2.20"), std::vector<std::string>{"设置LAN1的IP地址"});
  EXPECT_EQ(EditText(IDC_LAN1_IP), "192.168.2.20");
  EXPECT_TRUE(Enabled(IDC_SAVE));
  EXPECT_TRUE(Page().IsModified());
  bool stayedOpen = false;
  TypeInto(IDC_LAN1_GATEWAY, "127.0.0.1", &stayedOpen);
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(EditText(IDC_LAN1_GATEWAY), "192.168.1.1");
}

TEST_F(KeyboardTest, MaskTypedOnTheKeyboard) {
  OpenNetwork();
  EXPECT_EQ(TypeInto(IDC_LAN2_MASK, "255.255.255.0"), std::vector<std::string>{"设置LAN2的子网掩码"});
  EXPECT_EQ(EditText(IDC_LAN2_MASK), "255.255.255.0");
  bool stayedOpen = false;
  TypeInto(IDC_LAN2_MASK, "255.0.255.0", &stayedOpen);
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(EditText(IDC_LAN2_MASK), "255.255.255.0");
}

TEST_F(KeyboardTest, DateFieldsAndOtherSubPagesOpenNoKeyboard) {
  OpenNetwork();
  Keys(
      "u"
      "ro");
  EXPECT_TRUE(TypeInto(IDC_YEAR, "2030").empty());
  EXPECT_TRUE(TypeInto(IDC_LAN1_IP, "192.168.2.20").empty());  // a hidden field of sub-page 1
  EXPECT_EQ(TypeInto(IDC_SERVER_IP, "192.168.9.9"), std::vector<std::string>{"SNTP服务器IP地址"});
  EXPECT_EQ(EditText(IDC_SERVER_IP), "192.168.9.9");
  EXPECT_TRUE(Enabled(IDC_SAVE_SERVER));
}

}  // namespace
}  // namespace paramfirtest
