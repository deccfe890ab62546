#include "screens/settings/record_wave_set_dlg.h"

#include "core/data_manager.h"
#include "gui/dialog.h"
#include "ui/msg_box.h"
#include "foundation/param_mgr.h"
#include "foundation/param_setter.h"
#include "foundation/password_authen.h"
#include "recording/wave_recorder.h"

using namespace gui;

const char g_TouchTriggerNames[kTouchTriggerRows][260] = {
    "频率上越限",           "电压负序不平衡度越限", "频率下越限",           "电流负序不平衡度越限", "电压上越限",
    "电压零序不平衡度越限", "电压下越限",           "电流零序不平衡度越限", "电压总畸变越限"};
const char g_DiTriggerNames[kDiTriggerRows][260] = {"开入1上升沿时", "开入1下降沿时", "开入2上升沿时", "开入2下降沿时"};

namespace {

// The recorder's state, posted from the thread that posted hub message 35.
constexpr uint32_t WM_RECORDER_STATE = WM_APP + 0x35;

constexpr int kCheckKindTouch = 1;
constexpr int kCheckKindDi = 2;

const char kIdleText[] = "可进行手动录波";
const char kRecordingText[] = "录波中,请等待";

constexpr Rect kManualButtonRect{200, 227, 350, 272};
constexpr Rect kEnableBoxRect{25, 110, 125, 130};
constexpr Rect kSaveButtonRect{380, 420, 480, 450};
constexpr Rect kStatusRect{50, 420, 400, 440};
constexpr Rect kTriggerFrame{15, 120, 505, 380};
constexpr CheckRowLayout kRowLayout{175, 15, {60, 295}, 145, 32};
const std::vector<Rect> kTabRects{{60, 32, 175, 70}, {205, 32, 320, 70}, {350, 32, 465, 70}};
const std::vector<std::string> kTabCaptions{"手动录波", "触发录波", "DI电平录波"};

// Neighbours of the trigger tab's nodes (rows 0-8, save 9, box 10) and the DI tab's (rows 0-3,
// save 4, box 5).
const std::vector<CRecordTriggerTab::Links> kTouchLinks{{10, 2, -1, 1}, {10, 3, 0, 2},   {0, 4, 1, 3},   {1, 5, 2, 4},
                                                        {2, 6, 3, 5},   {3, 7, 4, 6},    {4, 8, 5, 7},   {5, 9, 6, 8},
                                                        {6, 9, -1, 9},  {8, -1, -1, -1}, {-1, 0, -1, -1}};
const std::vector<CRecordTriggerTab::Links> kDiLinks{{5, 2, -1, 1}, {5, 3, 0, 2},    {0, 4, 1, 3},
                                                     {1, 4, 2, -1}, {3, -1, -1, -1}, {-1, 0, -1, -1}};

void RegisterRecordWaveTemplate() {
  if (FindDialogTemplate(IDD_RECORD_WAVE_SET_DLG)) return;
  // The code places every control.
  RegisterDialogTemplate(
      {IDD_RECORD_WAVE_SET_DLG,
       "",
       WS_CHILD,
       {0, 0, 350, 320},
       12,
       400,
       {{IDC_MANUAL_RECORD, kClassButton, "手动录波", WS_TABSTOP | BS_PUSHBUTTON, {133, 151, 233, 181}},
        {IDC_TOUCH_ENABLE, kClassButton, "触发录波", WS_TABSTOP | BS_AUTOCHECKBOX, {16, 73, 83, 86}},
        {IDC_DI_ENABLE, kClassButton, "DI电平录波", WS_TABSTOP | BS_AUTOCHECKBOX, {16, 73, 83, 86}},
        {IDC_SAVE_SETTINGS, kClassButton, "保存", WS_TABSTOP | BS_PUSHBUTTON, {253, 280, 320, 300}}}});
}

}  // namespace

CRecordWaveSetDlg::CRecordWaveSetDlg(CWnd* parent) : CTabbedSettingsPage(IDD_RECORD_WAVE_SET_DLG, parent, kTabCount) {
  RegisterRecordWaveTemplate();
}

CRecordWaveSetDlg::~CRecordWaveSetDlg() {
  if (m_Registered) GetMessageHub().Unregister(MSGID_WAVEREC_STATE, this);
}

bool CRecordWaveSetDlg::OnInitDialog() {
  CTabbedSettingsPage::OnInitDialog();
  SubclassDlgItem(IDC_MANUAL_RECORD, m_ManualButton);
  SubclassDlgItem(IDC_TOUCH_ENABLE, m_TouchEnable);
  SubclassDlgItem(IDC_DI_ENABLE, m_DiEnable);
  SubclassDlgItem(IDC_SAVE_SETTINGS, m_SaveButton);
  LoadPageLook();
  return true;
}

void CRecordWaveSetDlg::Init(WindowHandle mainWnd) {
  SetMainWnd(mainWnd);
  m_HighTab = kManualTab;
  m_FocusLevel = 0;
  BuildPage();
  CreateControlBrush();
  m_Registered = GetMessageHub().Register(MSGID_WAVEREC_STATE, this) != 0;
}

void CRecordWaveSetDlg::BuildPage() {
  DrawBackgrounds();
  m_Look.Tabs().Setup(kTabRects, kTabCaptions);
  m_Look.Tabs().Select(m_OpenTab);
  m_ManualButton.MoveWindow(kManualButtonRect);
  ApplyStandardGradient(m_ManualButton);
  for (int row = 0; row < kTouchTriggerRows; ++row)
    CreateCheckItem(kCheckKindTouch, IDC_TOUCH_ROW_FIRST + row, kRowLayout.RowRect(row));
  for (int row = 0; row < kDiTriggerRows; ++row)
    CreateCheckItem(kCheckKindDi, IDC_DI_ROW_FIRST + row, kRowLayout.RowRect(row));
  m_TouchEnable.MoveWindow(kEnableBoxRect);
  m_DiEnable.MoveWindow(kEnableBoxRect);
  m_Touch.SetEnableBox(&m_TouchEnable);
  m_Di.SetEnableBox(&m_DiEnable);
  LoadValues();
  BuildNavigators();
  m_SaveButton.MoveWindow(kSaveButtonRect);
  ApplyStandardGradient(m_SaveButton);
  ShowTabControls();
}

CButton* CRecordWaveSetDlg::CreateCheckItem(int kind, int id, const Rect& rect) {
  if (kind == kCheckKindTouch)
    return m_Touch.Rows().Add(*this, id, g_TouchTriggerNames[id - IDC_TOUCH_ROW_FIRST], rect);
  return m_Di.Rows().Add(*this, id, g_DiTriggerNames[id - IDC_DI_ROW_FIRST], rect);
}

void CRecordWaveSetDlg::DrawBackgrounds() {
  CTabbedSettingsPage::DrawBackgrounds(400, [](CDC& dc, int tab) {
    if (tab == kManualTab) return;
    dc.SelectPen(CPen::Solid(Rgb(100, 100, 100)));
    dc.SelectBrush(CBrush::Hollow());
    dc.RoundRect(kTriggerFrame, 10, 10);
  });
}

void CRecordWaveSetDlg::LoadValues() {
  SetRecorderLook(CWaveRecorder::GetInstance().GetState());
  CParamMgr* store = CParamMgr::GetInstance();
  if (!store) return;
  TOUCHWAVEPARAM touch{};
  store->GetTouchWaveParam(&touch);
  m_Touch.Load(touch.TouchEnable, touch.TouchEventId);
  RELAYWAVEPARAM di{};
  store->GetRelayWaveParam(&di);
  m_Di.Load(di.RelayEnable, di.RelayEventId);
  m_SaveButton.EnableWindow(false);
}

void CRecordWaveSetDlg::BuildNavigators() {
  m_Touch.BuildNavigator(kTouchLinks, &m_SaveButton);
  m_Di.BuildNavigator(kDiLinks, &m_SaveButton);
}

void CRecordWaveSetDlg::ShowTabControls() {
  m_SaveButton.EnableWindow(IsModified());
  m_ManualButton.ShowWindow(m_OpenTab == kManualTab);
  m_Touch.Show(m_OpenTab == kTouchTab);
  m_Di.Show(m_OpenTab == kDiTab);
  m_SaveButton.ShowWindow(m_OpenTab != kManualTab);
}

CRecordTriggerTab* CRecordWaveSetDlg::OpenTriggerTab() {
  if (m_OpenTab == kTouchTab) return &m_Touch;
  if (m_OpenTab == kDiTab) return &m_Di;
  return nullptr;
}

bool CRecordWaveSetDlg::IsModified() const {
  if (m_OpenTab == kTouchTab) return m_Touch.IsModified();
  if (m_OpenTab == kDiTab) return m_Di.IsModified();
  return false;
}

void CRecordWaveSetDlg::OpenHighlightedTab() {
  m_OpenTab = m_HighTab;
  m_Look.Tabs().Select(m_OpenTab);
  ShowTabControls();
}

void CRecordWaveSetDlg::SetRecorderLook(int state) {
  const bool recording = state == CWaveRecorder::kRecording;
  m_RecorderText = recording ? kRecordingText : kIdleText;
  m_ManualButton.EnableWindow(!recording);
}

// ---- Keys ----

void CRecordWaveSetDlg::OnKeyLeft() {
  if (m_FocusLevel == 0) m_HighTab = (m_HighTab + 2) % kTabCount;
  else if (CRecordTriggerTab* tab = OpenTriggerTab()) tab->OnKeyLeft();
  Invalidate(false);
}

void CRecordWaveSetDlg::OnKeyRight() {
  if (m_FocusLevel == 0) m_HighTab = (m_HighTab + 1) % kTabCount;
  else if (CRecordTriggerTab* tab = OpenTriggerTab()) tab->OnKeyRight();
  Invalidate(false);
}

void CRecordWaveSetDlg::OnKeyUp() {
  if (m_FocusLevel == 0) return;
  CRecordTriggerTab* tab = OpenTriggerTab();
  if (!tab || tab->OnKeyUp()) m_FocusLevel = 0;
  Invalidate(false);
}

void CRecordWaveSetDlg::OnKeyDown() {
  if (m_FocusLevel == 0) {
    m_FocusLevel = 1;
    if (CRecordTriggerTab* tab = OpenTriggerTab()) tab->Enter();
  } else if (CRecordTriggerTab* tab = OpenTriggerTab()) {
    tab->OnKeyDown();
  }
  Invalidate(false);
}

void CRecordWaveSetDlg::OnKeyOk() {
  if (m_FocusLevel == 0) {
    OpenHighlightedTab();
  } else if (CRecordTriggerTab* tab = OpenTriggerTab()) {
    if (tab->OnKeyOk()) {
      if (m_SaveButton.IsWindowEnabled()) SaveSettings();
    } else {
      m_SaveButton.EnableWindow(IsModified());
    }
  } else {
    StartManualRecord();
  }
  Invalidate(false);
}

void CRecordWaveSetDlg::OnKillKeyFocus() {
  m_KeyFocus = 0;
  ShowTabControls();
  if (IsModified()) {
    m_Touch.Restore();
    m_Di.Restore();
    m_SaveButton.EnableWindow(false);
  }
  if (m_OpenTab == kDiTab) m_SkipDiText = true;
  ClearPasswordAuthen();
  Invalidate(false);
}

// ---- Saving and the manual start ----

void CRecordWaveSetDlg::SaveSettings() {
  CRecordTriggerTab* tab = OpenTriggerTab();
  if (!tab || !AuthenticatePassword()) return;
  CParamMgr* store = CParamMgr::GetInstance();
  CParamSetter& setter = CParamSetter::GetInstance();
  int32_t saved = 0;
  if (tab == &m_Touch) {
    // Positions 9-12, which the page does not show, keep what the store holds.
    TOUCHWAVEPARAM touch{};
    if (store) store->GetTouchWaveParam(&touch);
    m_Touch.Accept(&touch.TouchEnable, touch.TouchEventId);
    saved = setter.SetTouchWaveParam(touch);
  } else {
    RELAYWAVEPARAM di{};
    m_Di.Accept(&di.RelayEnable, di.RelayEventId);
    saved = setter.SetRelayWaveParam(di);
  }
  if (saved) {
    if (CDataManager* manager = CDataManager::GetInstance()) manager->LoadRecordTriggers();
  }
  m_SaveButton.EnableWindow(false);
  if (!saved) ShowErrorBox("保存配置信息失败!");
}

void CRecordWaveSetDlg::StartManualRecord() {
  if (!m_ManualButton.IsWindowEnabled() || !AuthenticatePassword()) return;
  CWaveRecorder::GetInstance().StartRecord(kManualLength);
}

void CRecordWaveSetDlg::OnMessage(int32_t id, int32_t param) {
  if (id == MSGID_WAVEREC_STATE) PostMessage(WM_RECORDER_STATE, WPARAM(param));
  else CMessageListener::OnMessage(id, param);
}

LRESULT CRecordWaveSetDlg::WindowProc(uint32_t msg, WPARAM w, LPARAM l) {
  if (msg == WM_RECORDER_STATE) {
    SetRecorderLook(int(w));
    Invalidate(false);
    return 0;
  }
  return CTabbedSettingsPage::WindowProc(msg, w, l);
}

// ---- Drawing ----

Rect CRecordWaveSetDlg::GetFocusRect() const {
  if (m_FocusLevel == 0) return m_Look.Tabs().GetRect(m_HighTab);
  if (m_OpenTab == kManualTab) return m_ManualButton.GetRectInParent();
  const CRecordTriggerTab& tab = m_OpenTab == kTouchTab ? m_Touch : m_Di;
  CWnd* control = tab.CurrentControl();
  return control ? control->GetRectInParent() : Rect{};
}

void CRecordWaveSetDlg::DrawStatusLine() {
  const char* text = nullptr;
  if (m_OpenTab == kManualTab) {
    text = m_RecorderText.c_str();
  } else if (m_OpenTab == kDiTab && m_SkipDiText) {
    m_SkipDiText = false;
  } else if (m_FocusLevel == 1) {
    text = OpenTriggerTab()->StatusText();
  }
  CTabbedSettingsPage::DrawStatusLine(m_OpenTab, kStatusRect, text);
}

void CRecordWaveSetDlg::OnPaint(CDC& dc) {
  DrawStatusLine();
  PaintPage(dc, m_OpenTab, GetFocusRect());
}

bool CRecordWaveSetDlg::IsLightControl(int id) const {
  return (id >= IDC_TOUCH_ROW_FIRST && id < IDC_TOUCH_ROW_FIRST + kTouchTriggerRows) ||
         (id >= IDC_DI_ROW_FIRST && id < IDC_DI_ROW_FIRST + kDiTriggerRows) || id == IDC_TOUCH_ENABLE ||
         id == IDC_DI_ENABLE || id == IDC_MANUAL_RECORD;
}

void CRecordWaveSetDlg::OnDestroy() {
  if (m_Registered) GetMessageHub().Unregister(MSGID_WAVEREC_STATE, this);
  m_Registered = false;
  ReleasePageLook();
  m_Touch.Rows().Destroy();
  m_Di.Rows().Destroy();
  CTabbedSettingsPage::OnDestroy();
}
