#include "screens/settings/relay_setting_dlg.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "core/alarm_output_state.h"
#include "core/relay_control.h"
#include "gui/dialog.h"
#include "ui/msg_box.h"
#include "foundation/param_mgr.h"
#include "foundation/param_setter.h"
#include "foundation/password_authen.h"
#include "ui/ui_resources.h"

using namespace gui;

const char g_SteadyEventNames[kSteadyEventRows][260] = {
    "频率上越限",         "电压负序不平衡度越限", "频率下越限",        "电流负序不平衡度越限",
    "电压上偏差越限",     "电压零序不平衡度越限", "电压下偏差越限",    "电流零序不平衡度越限",
    "谐波电压含有率越限", "电压总畸变越限",       "谐波电流有效值越限"};

namespace {

// A relay or input change, posted from the thread that made it: wParam channel, lParam state.
constexpr uint32_t WM_IO_STATE = WM_APP + 0x40;

constexpr int kRelayChannels = 2;
constexpr int kOpenId[kRelayChannels] = {IDC_RELAY1_OPEN, IDC_RELAY2_OPEN};
constexpr int kCloseId[kRelayChannels] = {IDC_RELAY1_CLOSE, IDC_RELAY2_CLOSE};
constexpr int kStatusIds[] = {IDC_RELAY1_LABEL,  IDC_RELAY2_LABEL,  IDC_INPUT1_LEVEL, IDC_INPUT2_LEVEL,
                              IDC_RELAY1_ACTION, IDC_RELAY2_ACTION, IDC_RELAY1_OPEN,  IDC_RELAY1_CLOSE,
                              IDC_RELAY2_OPEN,   IDC_RELAY2_CLOSE};

const char kOpenText[] = "产生关联事件时继电器动作为打开";
const char kCloseText[] = "产生关联事件时继电器动作为闭合";
const char kFrameLabel[] = "稳态事件关联项";

constexpr int kRowFontHeight = 12;
constexpr Rect kComboRect{240, 110, 340, 136};
constexpr Rect kSaveButtonRect{380, 433, 480, 463};
constexpr Rect kStatusRect{50, 430, 400, 450};
constexpr Rect kAssociationFrame{26, 154, 497, 340};
constexpr int kFrameLabelY = 152;
constexpr CheckRowLayout kRowLayout{150, 15, {65, 300}, 172, 26};
const std::vector<Rect> kTabRects{{105, 32, 227, 70}, {298, 32, 420, 70}};
const std::vector<std::string> kTabCaptions{"状态信息", "继电器2关联"};

// Neighbours (up, down, left, right) of the rows 0-10, the save button 11 and the start 12.
constexpr int kLinks[13][4] = {{12, 2, -1, 1}, {12, 3, 0, 2},    {0, 4, 1, 3},   {1, 5, 2, 4},  {2, 6, 3, 5},
                               {3, 7, 4, 6},   {4, 8, 5, 7},     {5, 9, 6, 8},   {6, 10, 7, 9}, {7, 11, 8, 10},
                               {8, 11, 9, -1}, {10, -1, -1, -1}, {-1, 0, -1, -1}};

void RegisterRelayTemplate() {
  if (FindDialogTemplate(IDD_RELAY_SETTING_DLG)) return;
  constexpr uint32_t kRadio = WS_TABSTOP | BS_AUTORADIOBUTTON;
  RegisterDialogTemplate(
      {IDD_RELAY_SETTING_DLG,
       "",
       WS_CHILD,
       {0, 0, 262, 240},
       16,
       400,
       {{IDC_RELAY1_LABEL, kClassStatic, "继电器1", SS_LEFT, {18, 56, 46, 64}},
        {IDC_RELAY1_CLOSE, kClassButton, "闭合", kRadio | WS_GROUP, {18, 69, 47, 79}},
        {IDC_RELAY1_OPEN, kClassButton, "打开", kRadio, {48, 69, 77, 79}},
        {IDC_RELAY1_ACTION, kClassStatic, "动作信息", SS_LEFT, {81, 70, 307, 78}},
        {IDC_RELAY2_LABEL, kClassStatic, "继电器2", SS_LEFT, {18, 88, 46, 96}},
        {IDC_RELAY2_CLOSE, kClassButton, "闭合", kRadio | WS_GROUP, {18, 101, 47, 111}},
        {IDC_RELAY2_OPEN, kClassButton, "打开", kRadio, {48, 101, 77, 111}},
        {IDC_RELAY2_ACTION, kClassStatic, "动作信息", SS_LEFT, {81, 102, 307, 110}},
        {IDC_INPUT1_LEVEL, kClassStatic, "开入1 : 低", SS_LEFT, {18, 132, 58, 140}},
        {IDC_INPUT2_LEVEL, kClassStatic, "开入2 : 低", SS_LEFT, {18, 146, 58, 154}},
        {IDC_RELAY_ACTION_TYPE, kClassStatic, "", SS_LEFT, {160, 73, 227, 90}},
        {IDC_RELAY_SAVE, kClassButton, "保存", WS_TABSTOP | BS_PUSHBUTTON, {253, 289, 320, 309}},
        {IDC_RELAY_SPARE_STATIC, kClassStatic, "Static", SS_LEFT | kHidden, {18, 160, 58, 168}},
        {IDC_RELAY_CHECK1, kClassButton, "Check1", WS_TABSTOP | BS_AUTOCHECKBOX, {271, 7, 309, 17}},
        {IDC_RELAY_CHECK2, kClassButton, "Check2", WS_TABSTOP | BS_AUTOCHECKBOX, {271, 29, 309, 39}}}});
}

}  // namespace

CRelaySettingDlg::CRelaySettingDlg(CWnd* parent) : CTabbedSettingsPage(IDD_RELAY_SETTING_DLG, parent, kTabCount) {
  RegisterRelayTemplate();
}

CRelaySettingDlg::~CRelaySettingDlg() {
  StopListening();
  DeleteUIFont(m_RowFont);
}

bool CRelaySettingDlg::OnInitDialog() {
  CTabbedSettingsPage::OnInitDialog();
  for (int i = 0; i < 4; ++i) SubclassDlgItem(IDC_RELAY1_OPEN + i, m_Radio[i]);
  SubclassDlgItem(IDC_RELAY_ACTION_TYPE, m_ActionCombo);
  SubclassDlgItem(IDC_RELAY_SAVE, m_SaveButton);
  LoadPageLook();
  m_RowFont = CreateUIFont(kRowFontHeight, "", 400);
  return true;
}

void CRelaySettingDlg::Init(WindowHandle mainWnd) {
  SetMainWnd(mainWnd);
  m_HighTab = kStatusTab;
  m_FocusLevel = 0;
  BuildPage();
  CreateControlBrush();
}

void CRelaySettingDlg::BuildPage() {
  DrawBackgrounds();
  m_Look.Tabs().Setup(kTabRects, kTabCaptions);
  m_Look.Tabs().Select(m_OpenTab);
  for (int relay = 0; relay < kRelayChannels; ++relay) {
    ShowRelayState(relay, GetRelayOutputState(uint32_t(relay)));
    WriteActionLine(relay);
  }
  CRelayManager::GetInstance()->AddListener(&m_IoCallback);
  m_Listening = true;
  m_ActionCombo.MoveWindow(kComboRect);
  m_ActionCombo.Initialize(2);
  m_ActionCombo.AddString(kCloseText);
  m_ActionCombo.AddString(kOpenText);
  m_ActionCombo.SetCurSel(1);
  m_ActionCombo.ShowWindow(false);
  for (int row = 0; row < kSteadyEventRows; ++row) CreateCheckItem(IDC_STEADY_ROW_FIRST + row, kRowLayout.RowRect(row));
  LoadValues();
  BuildNavigator();
  m_SaveButton.MoveWindow(kSaveButtonRect);
  ApplyStandardGradient(m_SaveButton);
  ShowTabControls();
}

CButton* CRelaySettingDlg::CreateCheckItem(int id, const Rect& rect) {
  return m_Rows.Add(*this, id, g_SteadyEventNames[id - IDC_STEADY_ROW_FIRST], rect, m_RowFont);
}

void CRelaySettingDlg::DrawBackgrounds() {
  const int h = m_Look.Font() ? m_Look.Font()->Height() : kSettingsFontHeight;
  CTabbedSettingsPage::DrawBackgrounds(414, [h](CDC& dc, int tab) {
    if (tab != kAssociationTab) return;
    dc.SelectPen(CPen::Solid(Rgb(100, 100, 100)));
    dc.SelectBrush(CBrush::Hollow());
    dc.RoundRect(kAssociationFrame, 5, 5);
    // The label cuts the frame's top edge.
    Rect label{36, kFrameLabelY - h / 2, 150, kFrameLabelY - h / 2 + h + 2};
    dc.SetBkMode(BkMode::Opaque);
    dc.SetBkColor(kSettingsFill);
    dc.DrawText(kFrameLabel, &label, DT_LEFT);
  });
}

void CRelaySettingDlg::LoadValues() {
  CParamMgr* store = CParamMgr::GetInstance();
  if (store) {
    RELAYPARAM relay{};
    store->GetRelayParam(&relay);
    const RELAYITEM& item = relay.relay[1];
    m_Rows.Load(item.steadyEventList);
    m_ActionCombo.SetCurSel(item.actionType);
    m_ActionType = m_StoredActionType = item.actionType;
  }
  m_SaveButton.EnableWindow(false);
}

void CRelaySettingDlg::BuildNavigator() {
  m_Navigator.Create(13);
  for (int node = 0; node < 13; ++node) {
    CWnd* control = node < kSteadyEventRows ? m_Rows.Box(node) : node == kSaveNode ? &m_SaveButton : nullptr;
    m_Navigator.SetNode(node, reinterpret_cast<uintptr_t>(control), kLinks[node][0], kLinks[node][1], kLinks[node][2],
                        kLinks[node][3]);
  }
  m_Navigator.SetCurrent(kStartNode);
}

void CRelaySettingDlg::ShowTabControls() {
  m_SaveButton.EnableWindow(IsModified());
  const bool status = m_OpenTab == kStatusTab;
  for (int id : kStatusIds)
    if (CWnd* control = GetDlgItem(id)) control->ShowWindow(status);
  m_Rows.Show(!status);
  m_SaveButton.ShowWindow(!status);
}

bool CRelaySettingDlg::IsModified() const {
  if (m_OpenTab != kAssociationTab) return false;
  return m_ActionCombo.GetCurSel() != m_StoredActionType || m_Rows.IsModified();
}

// ---- Relay and input states ----

int CRelaySettingDlg::OnIoState(void* record) {
  const auto* io = static_cast<const IoStateRecord*>(record);
  if (io) PostMessage(WM_IO_STATE, io->channel, io->state);
  return 1;
}

void CRelaySettingDlg::ApplyIoState(uint32_t channel, uint32_t state) {
  if (channel < kRelayChannels) {
    ShowRelayState(int(channel), state);
    WriteActionLine(int(channel));
  } else if (channel < 4) {
    const char* name = channel == 2 ? "开入1 : " : "开入2 : ";
    if (CWnd* line = GetDlgItem(IDC_RELAY1_LABEL + int(channel)))
      line->SetWindowText(std::string(name) + (state ? "高" : "低"));
  }
}

void CRelaySettingDlg::ShowRelayState(int relay, uint32_t state) {
  m_Radio[kOpenId[relay] - IDC_RELAY1_OPEN].SetCheck(state == 1 ? 1 : 0);
  m_Radio[kCloseId[relay] - IDC_RELAY1_OPEN].SetCheck(state == 0 ? 1 : 0);
}

void CRelaySettingDlg::WriteActionLine(int relay) {
  CWnd* line = GetDlgItem(IDC_RELAY1_ACTION + relay);
  if (!line) return;
  CAlarmOutputState* alarm = CAlarmOutputState::GetInstance();
  const RelayActionRecord record = alarm->GetChannel(relay);
  if (!record.valid) {
    line->SetWindowText("");
    return;
  }
  char stamp[40];
  std::snprintf(stamp, sizeof(stamp), "%04d-%02d-%02d %02d:%02d:%02d ", record.time.wYear, record.time.wMonth,
                record.time.wDay, record.time.wHour, record.time.wMinute, record.time.wSecond);
  std::string what;
  if (record.action == CAlarmOutputState::kActionSet) what = alarm->GetEventText(int(record.eventType));
  else if (record.action == CAlarmOutputState::kActionRelease) what = "所有事件结束!";
  else what = "程序启动打开!";
  line->SetWindowText(stamp + what);
}

bool CRelaySettingDlg::OnCommand(int id, int code, CWnd* control) {
  if (code != BN_CLICKED || id < IDC_RELAY1_OPEN || id > IDC_RELAY2_CLOSE)
    return CTabbedSettingsPage::OnCommand(id, code, control);
  const int relay = id < IDC_RELAY2_OPEN ? 0 : 1;
  const uint32_t state = (id == IDC_RELAY1_OPEN || id == IDC_RELAY2_OPEN) ? 1 : 0;
  CAlarmOutputState::GetInstance()->ClearAction(relay);
  CRelayManager::GetInstance()->SetOutput(uint32_t(relay), state);
  return true;
}

LRESULT CRelaySettingDlg::WindowProc(uint32_t msg, WPARAM w, LPARAM l) {
  if (msg == WM_IO_STATE) {
    ApplyIoState(uint32_t(w), uint32_t(l));
    return 0;
  }
  return CTabbedSettingsPage::WindowProc(msg, w, l);
}

void CRelaySettingDlg::StopListening() {
  if (!m_Listening) return;
  CRelayManager::GetInstance()->RemoveListener(&m_IoCallback);
  m_Listening = false;
}

// ---- Keys ----

void CRelaySettingDlg::OnKeyLeft() {
  if (m_FocusLevel == 0) m_HighTab = (m_HighTab + 1) % kTabCount;
  else m_Navigator.Move(CKeyNavigator::kLeft);
  Invalidate(false);
}

void CRelaySettingDlg::OnKeyRight() {
  if (m_FocusLevel == 0) m_HighTab = (m_HighTab + 1) % kTabCount;
  else m_Navigator.Move(CKeyNavigator::kRight);
  Invalidate(false);
}

void CRelaySettingDlg::OnKeyUp() {
  if (m_FocusLevel == 0) return;
  const int node = m_Navigator.GetCurrentIndex();
  if (node == 0 || node == 1) {
    m_RememberedNode = node;
    m_FocusLevel = 0;
  } else {
    m_Navigator.Move(CKeyNavigator::kUp);
  }
  Invalidate(false);
}

void CRelaySettingDlg::OnKeyDown() {
  if (m_FocusLevel == 1) {
    m_Navigator.Move(CKeyNavigator::kDown);
  } else if (m_OpenTab == kAssociationTab) {
    m_Navigator.SetCurrent(m_RememberedNode);
    m_FocusLevel = 1;
  }
  Invalidate(false);
}

void CRelaySettingDlg::OnKeyOk() {
  if (m_FocusLevel == 0) {
    m_OpenTab = m_HighTab;
    m_Look.Tabs().Select(m_OpenTab);
    ShowTabControls();
  } else if (m_Navigator.GetCurrentIndex() == kSaveNode) {
    if (m_SaveButton.IsWindowEnabled()) SaveSettings();
  } else if (m_Navigator.GetCurrentIndex() < kSteadyEventRows) {
    m_Rows.Toggle(m_Navigator.GetCurrentIndex());
    m_SaveButton.EnableWindow(IsModified());
  }
  Invalidate(false);
}

void CRelaySettingDlg::OnKillKeyFocus() {
  m_KeyFocus = 0;
  ShowTabControls();
  if (IsModified()) {
    m_ActionCombo.SetCurSel(m_StoredActionType);
    m_ActionType = m_StoredActionType;
    m_Rows.Restore();
    m_SaveButton.EnableWindow(false);
  }
  ClearPasswordAuthen();
  Invalidate(false);
}

void CRelaySettingDlg::SaveSettings() {
  if (m_OpenTab != kAssociationTab || !AuthenticatePassword()) return;
  RELAYITEM item{};
  m_Rows.Accept(item.steadyEventList);
  item.actionType = m_ActionType = m_StoredActionType = m_ActionCombo.GetCurSel();
  const int32_t saved = CParamSetter::GetInstance().SetRelayItem(item, 1);
  CAlarmOutputState::GetInstance()->LoadRelayConfig();
  m_SaveButton.EnableWindow(false);
  if (!saved) ShowErrorBox("保存配置信息失败!");
}

// ---- Drawing ----

Rect CRelaySettingDlg::GetFocusRect() const {
  if (m_FocusLevel == 0) return m_Look.Tabs().GetRect(m_HighTab);
  auto* control = reinterpret_cast<CWnd*>(m_Navigator.GetCurrentData());
  return control ? control->GetRectInParent() : Rect{};
}

void CRelaySettingDlg::OnPaint(CDC& dc) {
  if (m_OpenTab == kAssociationTab)
    DrawStatusLine(kAssociationTab, kStatusRect, m_FocusLevel == 1 ? (m_ActionType ? kOpenText : kCloseText) : nullptr);
  PaintPage(dc, m_OpenTab, GetFocusRect());
}

bool CRelaySettingDlg::IsLightControl(int id) const {
  if (id >= IDC_STEADY_ROW_FIRST && id < IDC_STEADY_ROW_FIRST + kSteadyEventRows) return true;
  if (id == IDC_RELAY_CHECK1 || id == IDC_RELAY_CHECK2) return true;
  return std::find(std::begin(kStatusIds), std::end(kStatusIds), id) != std::end(kStatusIds);
}

void CRelaySettingDlg::OnDestroy() {
  StopListening();
  m_Rows.Destroy();
  ReleasePageLook();
  DeleteUIFont(m_RowFont);
  m_RowFont = nullptr;
  CTabbedSettingsPage::OnDestroy();
}
