#include "screens/settings/param_fir_dlg.h"

#include <iterator>

#include "screens/settings/param_fir_controls.h"
#include "foundation/password_authen.h"
#include "ui/ui_resources.h"

namespace {

constexpr gui::Size kPageSize{525, 480};

// The background every sub-page shares.
constexpr SettingsBackdrop kBackdrop{99,
                                     gui::Rgb(71, 86, 99),
                                     gui::Rgb(52, 64, 75),
                                     100,
                                     kSettingsFill,
                                     525,
                                     {{{99, gui::Rgb(68, 80, 90)},
                                       {100, gui::Rgb(31, 38, 45)},
                                       {400, gui::Rgb(12, 14, 16)},
                                       {401, gui::Rgb(100, 100, 100)}}}};

constexpr const char* kTabCaptions[] = {"系统信息", "网络设置", "终端校时", "密码修改"};
const std::vector<gui::Rect> kTabRects = {
    {15, 32, 125, 70}, {145, 32, 255, 70}, {275, 32, 385, 70}, {405, 32, 515, 70}};

// The controls shown on each sub-page; every other control of the page is hidden.
constexpr int kInfoControls[] = {IDC_HW_VERSION, IDC_SW_VERSION, IDC_DSP_VERSION, IDC_OS_VERSION, IDC_SERIAL_NUMBER};
constexpr int kNetworkControls[] = {IDC_LAN1_IP,    IDC_LAN1_MASK, IDC_LAN1_GATEWAY, IDC_LAN1_MAC,
                                    IDC_LAN2_IP,    IDC_LAN2_MASK, IDC_LAN2_GATEWAY, IDC_LAN2_MAC,
                                    IDC_COMBO_BAND, IDC_COM1,      IDC_SAVE};
constexpr int kTimeControls[] = {IDC_SERVER_IP, IDC_YEAR,        IDC_MONTH,    IDC_DAY,         IDC_HOUR,    IDC_MINUTE,
                                 IDC_SECOND,    IDC_SAVE_SERVER, IDC_SET_TIME, IDC_SYNC_STATUS, IDC_GPS_SYNC};
constexpr int kPasswordControls[] = {IDC_OLD_PASSWORD, IDC_NEW_PASSWORD, IDC_CONFIRM_PASSWORD, IDC_SAVE};

bool Contains(std::span<const int> ids, int id) {
  for (int i : ids)
    if (i == id) return true;
  return false;
}

std::span<const int> ShownControls(int subPage) {
  switch (subPage) {
    case CParamFirDlg::kInfoPage: return kInfoControls;
    case CParamFirDlg::kNetworkPage: return kNetworkControls;
    case CParamFirDlg::kTimePage: return kTimeControls;
    default: return kPasswordControls;
  }
}

// Hub ids the page listens to, in the order it registers them.
constexpr int32_t kHubIds[] = {MSGID_RELOAD_SETTINGS, MSGID_NETLINK, MSGID_NETCFG_CHANGED, MSGID_SERVERIP_CHANGED};

}  // namespace

CParamFirDlg::CParamFirDlg(gui::CWnd* parent) : CBaseDialog(IDD_PARAM_FIR_DLG, parent) { RegisterParamFirTemplate(); }

CParamFirDlg::~CParamFirDlg() {
  for (int32_t id : kHubIds) CMessageHub::GetInstance().Unregister(id, this);
  EndTimeSync();
}

bool CParamFirDlg::OnInitDialog() {
  CBaseDialog::OnInitDialog();
  BindControls();
  StartTimeSync();
  m_Look.Load();
  m_ManualStatus.ShowWindow(false);
  m_ManualStatus.SetWindowText("手动校时成功");
  return true;
}

void CParamFirDlg::BindControls() {
  const int versionIds[] = {IDC_HW_VERSION, IDC_SW_VERSION, IDC_DSP_VERSION, IDC_OS_VERSION, IDC_SERIAL_NUMBER};
  for (int i = 0; i < 5; ++i) SubclassDlgItem(versionIds[i], m_VersionText[i]);
  const int netIds[2][4] = {{IDC_LAN1_IP, IDC_LAN1_MASK, IDC_LAN1_GATEWAY, IDC_LAN1_MAC},
                            {IDC_LAN2_IP, IDC_LAN2_MASK, IDC_LAN2_GATEWAY, IDC_LAN2_MAC}};
  for (int a = 0; a < 2; ++a) {
    for (int f = 0; f < 4; ++f) SubclassDlgItem(netIds[a][f], m_NetEdit[a][f]);
    SubclassDlgItem(a == 0 ? IDC_COMBO_DHCP : IDC_COMBO_DHCP2, m_DhcpBox[a]);
    SubclassDlgItem(a == 0 ? IDC_COMBO_BAND : IDC_COM1, m_BaudBox[a]);
  }
  SubclassDlgItem(IDC_SERVER_IP, m_ServerEdit);
  const int dateIds[] = {IDC_YEAR, IDC_MONTH, IDC_DAY};
  const int timeIds[] = {IDC_HOUR, IDC_MINUTE, IDC_SECOND};
  for (int i = 0; i < 3; ++i) {
    SubclassDlgItem(dateIds[i], m_DateEdit[i]);
    SubclassDlgItem(timeIds[i], m_TimeEdit[i]);
  }
  SubclassDlgItem(IDC_GPS_SYNC, m_GpsCheck);
  SubclassDlgItem(IDC_SAVE_SERVER, m_SaveServerButton);
  SubclassDlgItem(IDC_SET_TIME, m_SetTimeButton);
  SubclassDlgItem(IDC_SAVE, m_SaveButton);
  SubclassDlgItem(IDC_SYNC_STATUS, m_SyncStatus);
  SubclassDlgItem(IDC_MANUAL_STATUS, m_ManualStatus);
  const int passwordIds[] = {IDC_OLD_PASSWORD, IDC_NEW_PASSWORD, IDC_CONFIRM_PASSWORD};
  for (int i = 0; i < 3; ++i) SubclassDlgItem(passwordIds[i], m_PasswordEdit[i]);
}

void CParamFirDlg::Init(gui::WindowHandle mainWnd) {
  SetMainWnd(mainWnd);
  BuildFocusGrids();
  LayOut();
  Refresh();
  for (int32_t id : kHubIds) CMessageHub::GetInstance().Register(id, this);
}

void CParamFirDlg::PlaceControl(int id) {
  const ParamFirControl* c = FindParamFirControl(id);
  if (gui::CWnd* wnd = GetDlgItem(id); c && wnd) wnd->MoveWindow(c->rect, false);
}

void CParamFirDlg::DrawCommonBackground(CPageImage& image) {
  if (!image.Create(kPageSize)) return;
  DrawSettingsBackdrop(image.DC(), kBackdrop, kPageSize);
}

void CParamFirDlg::LayOut() {
  for (CComboBoxExtend* box : {&m_DhcpBox[0], &m_DhcpBox[1], &m_BaudBox[0], &m_BaudBox[1]}) {
    CComboSkin& skin = box->Skin();
    skin.SetHeadBitmap("res/comboboxHead.bmp");
    skin.SetBoxColors(gui::Rgb(213, 216, 219), gui::Rgb(37, 49, 58), gui::Rgb(0, 0, 0), gui::Rgb(0, 0, 0));
    skin.SetListFrameColors(gui::Rgb(213, 216, 219), gui::Rgb(0, 0, 0), gui::Rgb(0, 0, 0));
    skin.SetListColors(gui::Rgb(167, 177, 184), gui::Rgb(203, 211, 217), gui::Rgb(62, 83, 98), gui::Rgb(82, 108, 129),
                       gui::Rgb(82, 108, 129));
  }
  DrawInfoBackground();
  for (int id : kInfoControls) PlaceControl(id);
  DrawNetworkBackground();
  for (int id : {IDC_LAN1_IP, IDC_LAN1_MASK, IDC_LAN1_GATEWAY, IDC_LAN1_MAC, IDC_LAN2_IP, IDC_LAN2_MASK,
                 IDC_LAN2_GATEWAY, IDC_LAN2_MAC, IDC_COMBO_DHCP, IDC_COMBO_DHCP2, IDC_COMBO_BAND, IDC_COM1})
    PlaceControl(id);
  m_DhcpBox[0].ShowWindow(false);
  m_DhcpBox[1].ShowWindow(false);
  DrawTimeBackground();
  for (int id : {IDC_SERVER_IP, IDC_YEAR, IDC_MONTH, IDC_DAY, IDC_HOUR, IDC_MINUTE, IDC_SECOND, IDC_GPS_SYNC})
    PlaceControl(id);
  DrawPasswordBackground();
  for (int id : {IDC_OLD_PASSWORD, IDC_NEW_PASSWORD, IDC_CONFIRM_PASSWORD}) PlaceControl(id);
  m_Look.Tabs().Setup(kTabRects, {std::begin(kTabCaptions), std::end(kTabCaptions)});
  m_Look.Tabs().Select(0);
  PlaceControl(IDC_SYNC_STATUS);
  PlaceControl(IDC_MANUAL_STATUS);
  for (CGradientButton* button : {&m_SaveButton, &m_SaveServerButton, &m_SetTimeButton}) {
    PlaceControl(button->GetDlgCtrlID());
    button->SetGradient(6, 8, 10, 15, gui::Rgb(0, 0, 0));
  }
  m_Modified = 0;
  ShowSubPage();
}

void CParamFirDlg::OpenSubPage(int subPage) {
  m_SubPage = subPage;
  m_Look.Tabs().Select(subPage);
  ShowSubPage();
}

void CParamFirDlg::ShowSubPage() {
  if (m_SubPage == kPasswordPage) {
    m_SaveButton.EnableWindow(true);
  } else if (HasChanges()) {
    m_SaveButton.EnableWindow(true);
  } else {
    m_SaveButton.EnableWindow(false);
    m_SaveServerButton.EnableWindow(false);
  }
  const std::span<const int> shown = ShownControls(m_SubPage);
  for (const ParamFirControl& c : ParamFirControls())
    if (gui::CWnd* wnd = GetDlgItem(c.id)) wnd->ShowWindow(Contains(shown, c.id));
  if (m_SubPage == kInfoPage) ShowVersionInfo();
  if (m_SubPage == kTimePage) FillDateTime();
  else StopManualMessage();
  Redraw();
}

bool CParamFirDlg::HasChanges() { return m_SubPage == kNetworkPage && NetworkChanged(); }

void CParamFirDlg::MarkModified() {
  if (m_ListOpen1) return;
  m_Modified = 1;
  m_SaveButton.EnableWindow(true);
}

void CParamFirDlg::OnSave() {
  if (m_SubPage != kPasswordPage && !AuthenticatePassword()) return;
  int saved = 0;
  if (m_SubPage == kNetworkPage) {
    saved = SaveNetwork();
    if (saved) {
      CMessageHub::GetInstance().Notify(MSGID_SETTINGS_SAVED, 1);
      m_TimeSync.Abort();
    } else {
      RestoreNetwork();
    }
    m_Modified = 0;
    ShowSubPage();
  } else if (m_SubPage == kPasswordPage) {
    saved = ChangePassword();
  }
  if (saved) ClearPasswordFields();
}

void CParamFirDlg::Refresh() {
  m_Brush = gui::CBrush::Solid(kSettingsFill);
  if (m_FirstLoad) {
    InitNetworkFields();
    InitTimeFields();
    m_FirstLoad = 0;
  }
  ReadTimeServer();
  LoadBaudRates();
  ReadAdapters();
  m_PasswordHint[0] = "请输入六位旧密码";
  m_PasswordHint[1] = "请输入六位新密码";
  m_PasswordHint[2] = "请输入六位确认密码";
  m_DrawHint = 1;
  ClearPasswordFields();
}

void CParamFirDlg::OnMessage(int32_t id, int32_t /*param*/) {
  switch (id) {
    case MSGID_RELOAD_SETTINGS: PostMessage(WM_PARAMFIR_RELOAD); break;
    case MSGID_NETLINK:
    case MSGID_NETCFG_CHANGED: PostMessage(WM_PARAMFIR_ADAPTERS); break;
    case MSGID_SERVERIP_CHANGED: PostMessage(WM_PARAMFIR_SERVER); break;
    default: CMessageListener::OnMessage(id, 0); break;
  }
}

gui::LRESULT CParamFirDlg::WindowProc(uint32_t msg, gui::WPARAM w, gui::LPARAM l) {
  switch (msg) {
    case WM_PARAMFIR_RELOAD:
      Refresh();
      Redraw();
      return 0;
    case WM_PARAMFIR_ADAPTERS: ReadAdapters(); return 0;
    case WM_PARAMFIR_SERVER: ReadTimeServer(); return 0;
    case WM_PARAMFIR_SYNC_STATUS:
      if (m_Running.load() && w < kSyncStatusCount) m_SyncStatus.SetWindowText(kSyncStatusTexts[w]);
      return 0;
    default: return CBaseDialog::WindowProc(msg, w, l);
  }
}

void CParamFirDlg::OnPaint(gui::CDC& dc) {
  CPageImage buffer;
  if (!buffer.Create(kPageSize)) return;
  gui::CDC& out = buffer.DC();
  const bool password = m_SubPage == kPasswordPage;
  if (password && !m_Look.Image(kPasswordPage).IsNull()) DrawPasswordStrip(m_Look.Image(kPasswordPage).DC());
  gui::Rect focus;
  if (m_HasKeyFocus) {
    if (m_InPage == 0) focus = m_Look.Tabs().GetRect(m_FocusTab);
    else if (gui::CWnd* focused = GetFocusedControl()) focus = focused->GetRectInParent();
  }
  m_Look.Compose(out, m_SubPage, focus, [&](gui::CDC& image) {
    if (password) DrawPasswordMessage(image);
  });
  dc.BitBlt(0, 0, kPageSize.cx, kPageSize.cy, out, 0, 0);
}

const gui::CBrush* CParamFirDlg::OnCtlColor(gui::CDC& dc, gui::CWnd* control, gui::CtlColorKind /*kind*/) {
  dc.SetBkMode(gui::BkMode::Transparent);
  switch (control ? control->GetDlgCtrlID() : 0) {
    case IDC_GPS_SYNC:
    case IDC_HW_VERSION:
    case IDC_SW_VERSION:
    case IDC_OS_VERSION:
    case IDC_DSP_VERSION:
    case IDC_SERIAL_NUMBER: dc.SetTextColor(kSettingsLabelColor); return &m_Brush;
    case IDC_SYNC_STATUS: dc.SetTextColor(gui::Rgb(240, 0, 0)); return &m_Brush;
    case IDC_MANUAL_STATUS: dc.SetTextColor(gui::Rgb(255, 255, 255)); return &m_Brush;
    default: dc.SetTextColor(kSettingsFill); return nullptr;
  }
}

bool CParamFirDlg::OnCommand(int id, int code, gui::CWnd* control) {
  if (code == gui::BN_CLICKED) {
    switch (id) {
      case IDC_SAVE: OnSave(); return true;
      case IDC_SAVE_SERVER: SaveTimeServer(); return true;
      case IDC_SET_TIME: SetDateTime(); return true;
      case IDC_GPS_SYNC: ChangeSyncType(); return true;
      default: break;
    }
  }
  return CBaseDialog::OnCommand(id, code, control);
}

void CParamFirDlg::OnTimer(uintptr_t id) {
  switch (id) {
    case kSyncTimer:
      if (m_SyncEvent) m_SyncEvent->Set();
      break;
    case kManualMessageTimer: OnManualMessageTimer(); break;
    case kPasswordMessageTimer: OnPasswordMessageTimer(); break;
    default: CBaseDialog::OnTimer(id); break;
  }
}

void CParamFirDlg::OnLButtonDown(gui::Point p) {
  if (gui::CWnd* main = gui::CWnd::FromHandle(m_hMainWnd)) {
    main->SetActiveWindow();
    main->SetFocus();
  }
  CBaseDialog::OnLButtonDown(p);
}

void CParamFirDlg::OnDestroy() {
  KillTimer(kSyncTimer);
  EndTimeSync();
  m_Look.Release();
  CBaseDialog::OnDestroy();
}

void CParamFirDlg::OnSetKeyFocus() {
  m_HasKeyFocus = 1;
  MoveFocus();
}

void CParamFirDlg::OnKillKeyFocus() {
  if (m_SubPage == kPasswordPage) m_DrawHint = 0;
  m_HasKeyFocus = 0;
  ClearPasswordAuthen();
  if (m_Modified) {
    Refresh();
    m_Modified = 0;
  }
  ClearPasswordFields();
  ShowSubPage();
  Redraw();
}
