// Sub-page 1 of the system settings page: the TCP/IP settings of LAN1 and LAN2 (kept in the
// registry) and the baud rates of COM1 and COM2 (TKPQCfg.ini).
#include <mutex>

#include "foundation/system_helpers.h"
#include "foundation/global_tables.h"
#include "ui/msg_box.h"
#include "screens/settings/param_fir_dlg.h"
#include "foundation/param_mgr.h"
#include "foundation/param_setter.h"

namespace {

constexpr int kMacField = 3;

std::string FieldText(const CPQEdit& field) {
  std::string text;
  field.GetText(&text);
  return text;
}

// The baud table entry of a rate; 0 when the rate is not in the table.
int BaudIndexOf(int32_t rate) {
  for (int i = 0; i < int(std::size(g_BaudRateNames)); ++i)
    if (g_BaudRateNames[i].rate == rate) return i;
  return 0;
}

// Takes the rate of a box's selected text; a text that is not in the table leaves the rate.
void TakeBaudRate(const CComboBoxExtend& box, int32_t* rate) {
  const std::string text = box.GetCurSelText();
  for (const BaudRateName& entry : g_BaudRateNames)
    if (entry.text == text) *rate = entry.rate;
}

}  // namespace

CKeyboardEdit& CParamFirDlg::NetworkField(int adapter, int field) { return m_NetEdit[adapter][field]; }

void CParamFirDlg::DrawNetworkBackground() {
  CPageImage& image = m_Look.Image(kNetworkPage);
  DrawCommonBackground(image);
  if (image.IsNull()) return;
  // "COM1波特率 " is 102 pixels wide in our font: its rectangle ends 2 pixels further right, the
  // trailing blank under the box, so the text starts at the page's edge instead of being cut.
  std::vector<SettingsLabel> labels = {{"本地网卡1", {10, 115, 110, 140}, gui::DT_LEFT},
                                       {"本地网卡2", {276, 115, 376, 140}, gui::DT_LEFT},
                                       {"COM1波特率 ", {0, 357, 102, 387}, gui::DT_RIGHT},
                                       {"COM2波特率 ", {266, 357, 368, 387}, gui::DT_RIGHT}};
  const char* const rowLabels[] = {"系统IP ", "子网掩码 ", "默认网关 ", "MAC地址 "};
  for (int row = 0; row < 4; ++row)
    for (int left : {0, 266})
      labels.push_back({rowLabels[row], {left, 157 + 50 * row, left + 100, 182 + 50 * row}, gui::DT_RIGHT});
  DrawSettingsLabels(image.DC(), labels);
  DrawSettingsLine(image.DC(), {10, 145}, {250, 145}, kSettingsSeparator);
  DrawSettingsLine(image.DC(), {276, 145}, {516, 145}, kSettingsSeparator);
}

void CParamFirDlg::InitNetworkFields() {
  for (int a = 0; a < 2; ++a) {
    m_DhcpBox[a].Initialize(5);
    m_BaudBox[a].Initialize(4);
    m_DhcpBox[a].AddString("Disable");
    m_DhcpBox[a].AddString("Enable");
    for (int f = 0; f < kMacField; ++f) NetworkField(a, f).InitText(CPQEdit::kAddress, 15, "0.0.0.0", "");
    CKeyboardEdit& mac = NetworkField(a, kMacField);
    mac.InitText(CPQEdit::kText, 17, "0.0.0.0", "");
    mac.SetEditable(false);
    mac.SetSelected(false);
  }
}

void CParamFirDlg::LoadBaudRates() {
  CParamMgr* params = CParamMgr::GetInstance();
  if (!params) return;
  SYSPARAM system{};
  params->GetSysParam(&system);
  const int32_t rates[2] = {system.SerialBand, system.SerialBand2};
  for (int port = 0; port < 2; ++port) {
    CComboBoxExtend& box = m_BaudBox[port];
    box.ResetContent();
    for (const BaudRateName& entry : g_BaudRateNames) box.AddString(std::string(entry.text));
    box.SetCurSel(BaudIndexOf(rates[port]));
    m_StoredBaud[port] = box.GetCurSel();
  }
}

int CParamFirDlg::ReadAdapters() {
  if (!CParamSetter::GetInstance().GetAdapterNames(&m_AdapterName[0], &m_AdapterName[1])) return 0;
  int result = 1;
  for (int a = 0; a < 2; ++a) {
    ADAPTERIPINFO info{};
    if (ReadAdapterIpConfig(m_AdapterName[a], &info) != 0) {
      TraceError(m_AdapterName[a] + " 网卡读取失败!\n");
      ShowAdapter(a, nullptr);
      result = 0;
    } else {
      m_AdapterInfo[a] = info;
      ShowAdapter(a, &info);
    }
  }
  return result;
}

void CParamFirDlg::ShowAdapter(int a, const ADAPTERIPINFO* info) {
  const std::string addresses[3] = {info ? AdapterText(info->IpAddress) : "0.0.0.0",
                                    info ? AdapterText(info->SubnetMask) : "0.0.0.0",
                                    info ? AdapterText(info->DefaultGateway) : "0.0.0.0"};
  for (int f = 0; f < kMacField; ++f) {
    NetworkField(a, f).SetText(addresses[f], false);
    NetworkField(a, f).SetEditable(info != nullptr);
  }
  NetworkField(a, kMacField).SetText(info ? AdapterText(info->MacAddress) : "00-00-00-00-00-00", true);
  if (!info) NetworkField(a, kMacField).SetEditable(false);
  for (int f = 0; f < 4; ++f) m_StoredNetText[a][f] = FieldText(NetworkField(a, f));
  if (info) {
    m_DhcpBox[a].SetCurSel(info->EnableDHCP == 1 ? 1 : 0);
    m_StoredDhcp[a] = m_DhcpBox[a].GetCurSel();
  }
}

bool CParamFirDlg::NetworkChanged() {
  for (int a = 0; a < 2; ++a) {
    for (int f = 0; f < 4; ++f)
      if (FieldText(NetworkField(a, f)) != m_StoredNetText[a][f]) return true;
    if (m_DhcpBox[a].GetCurSel() != m_StoredDhcp[a] || m_BaudBox[a].GetCurSel() != m_StoredBaud[a]) return true;
  }
  return false;
}

int CParamFirDlg::SaveNetwork() {
  if (FieldText(NetworkField(0, 0)) == FieldText(NetworkField(1, 0))) {
    ShowErrorBox("IP地址不能一致");
    return 0;
  }
  ADAPTERIPINFO records[2] = {};
  for (int a = 0; a < 2; ++a) {
    SetAdapterText(records[a].IpAddress, FieldText(NetworkField(a, 0)));
    SetAdapterText(records[a].SubnetMask, FieldText(NetworkField(a, 1)));
    SetAdapterText(records[a].DefaultGateway, FieldText(NetworkField(a, 2)));
    records[a].EnableDHCP = 0;
  }
  m_StoredDhcp[0] = 0;
  CParamMgr* params = CParamMgr::GetInstance();
  if (!params) return 0;
  SYSPARAM system{};
  params->GetSysParam(&system);
  TakeBaudRate(m_BaudBox[0], &system.SerialBand);
  TakeBaudRate(m_BaudBox[1], &system.SerialBand2);
  m_StoredBaud[0] = m_BaudBox[0].GetCurSel();
  m_StoredBaud[1] = m_BaudBox[1].GetCurSel();
  int result = params->SetSysParam(system) ? 1 : 0;
  {
    std::lock_guard lock(AdapterConfigMutex());
    if (WriteAdapterIpConfig(m_AdapterName[0], records[0]) != 0) result = 0;
    m_StoredDhcp[1] = 0;
    if (WriteAdapterIpConfig(m_AdapterName[1], records[1]) != 0) result = 0;
  }
  if (m_DhcpBox[0].GetCurSel() == 1 || m_DhcpBox[1].GetCurSel() == 1) Refresh();
  for (int a = 0; a < 2; ++a)
    for (int f = 0; f < 4; ++f) m_StoredNetText[a][f] = FieldText(NetworkField(a, f));
  if (!result) {
    // Show what is stored now, not the texts that failed.
    LoadBaudRates();
    ReadAdapters();
    ShowErrorBox("保存IP地址失败!");
  }
  return result;
}

void CParamFirDlg::RestoreNetwork() {
  for (int a = 0; a < 2; ++a) {
    for (int f = 0; f < 4; ++f)
      if (FieldText(NetworkField(a, f)) != m_StoredNetText[a][f])
        NetworkField(a, f).SetText(m_StoredNetText[a][f], f == kMacField);
    if (m_DhcpBox[a].GetCurSel() != m_StoredDhcp[a]) m_DhcpBox[a].SetCurSel(m_StoredDhcp[a]);
    if (m_BaudBox[a].GetCurSel() != m_StoredBaud[a]) m_BaudBox[a].SetCurSel(m_StoredBaud[a]);
  }
}
