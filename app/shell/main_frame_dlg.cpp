// Start-up, layout and shutdown of the main window.
#include "shell/main_frame_dlg.h"

#include <cerrno>
#include <cstring>

#include "core/alarm_output_state.h"
#include "shell/box_ports.h"
#include "ce/debug.h"
#include "foundation/crc8.h"
#include "core/indicator_lamps.h"
#include "core/relay_control.h"
#include "core/sys_info.h"
#include "shell/fatal_exit.h"
#include "gui/desktop.h"
#include "foundation/ini_file.h"
#include "foundation/module_paths.h"
#include "ui/msg_box.h"
#include "foundation/msg_queue.h"
#include "shell/navigation_items.h"
#include "foundation/param_mgr.h"
#include "ui/splash_window.h"
#include "foundation/string_table.h"
#include "foundation/sys_log.h"
#include "foundation/system_helpers.h"

namespace {

constexpr unsigned kStrConfigFailed = 172;   // "配置参数读取失败！"
constexpr unsigned kStrInitFailed = 173;     // "系统初始化失败！"
constexpr unsigned kStrLedFontFailed = 188;  // "加载LED字体失败"
constexpr uint32_t kHeartbeatMaxMessage = 1024;
constexpr gui::Color kBackground = gui::Rgb(12, 14, 16);

void RegisterMainFrameTemplate() {
  if (gui::FindDialogTemplate(IDD_MAINFRAME)) return;
  // A pop-up over the whole screen with the tree and the clock (placed by PlaceControls).
  gui::RegisterDialogTemplate({IDD_MAINFRAME,
                               "",
                               0,
                               {0, 0, 320, 240},
                               16,
                               400,
                               {{IDC_NAVI_TREE, gui::kClassStatic, "", 0, {263, 0, 320, 223}},
                                {IDC_STATUS_CLOCK, gui::kClassStatic, "", 0, {263, 224, 320, 240}}}});
}

std::string LoadString(unsigned id) {
  std::string text;
  LoadResString(text, id);
  return text;
}

}  // namespace

CMainFrameDlg::CMainFrameDlg(gui::CWnd* parent)
    : gui::CDialog(IDD_MAINFRAME, parent), m_pKeyTarget(&m_NaviTree), m_pKeyTargetWnd(&m_NaviTree) {
  RegisterMainFrameTemplate();
}

CMainFrameDlg::~CMainFrameDlg() = default;

void CMainFrameDlg::FailStart(unsigned stringId) {
  TraceError("init system failed!");
  // The splash is kept on top: the box would open under it.
  CSplashWindow::HideSplash();
  ShowErrorBox(LoadString(stringId));
  FatalExit(1);
}

bool CMainFrameDlg::OnInitDialog() {
  gui::CDialog::OnInitDialog();
  SubclassDlgItem(IDC_NAVI_TREE, m_NaviTree);
  SubclassDlgItem(IDC_STATUS_CLOCK, m_StatusClock);
  InstallBoxPorts(GetHandle());
  CSplashWindow::ShowSplash(this);
  ResetAllIndicatorLamps();
  SetIndicatorLamp(0);
  CSplashWindow::ShowText("正在初始化参数...");
  if (!CParamMgr::GetInstance()) FailStart(kStrConfigFailed);
  CSplashWindow::ShowText("初始化参数成功");
  m_pHeartbeatQueue = new CMsgQueue();
  m_pHeartbeatQueue->Open(kHeartbeatQueueName, kHeartbeatMaxMessage, 1);
  CRelayManager::GetInstance()->Init();
  CAlarmOutputState::GetInstance()->Reset();
  CSplashWindow::ShowText("正在初始化系统...");
  if (!StartDataCenter()) FailStart(kStrInitFailed);
  CSplashWindow::ShowText("系统初始化成功");
  CSplashWindow::ShowText("显示初始化...");
  ModifyStyle(0, gui::WS_TOPMOST);
  PlaceControls();
  // No task bar exists here, so the window needs no change of style to stay off it.
  ReadLanNames();
  m_Timer1 = SetTimer(1, kLinkCheckPeriodMs);
  m_Timer2 = SetTimer(2, kHeartbeatPeriodMs);
  if (!m_Timer2) TraceError("Create process communication dog fail!");
  if (!m_Timer1) TraceError("Create ethernate timer error!\r\n");
  if (!m_Timer2) TraceError("Create pipe process communication error!\r\n");
  if (!m_PasswordWnd.CreateWindow(this, {0, 0, 1, 1}, gui::WS_CHILD, IDC_PASSWORD_WND, "password"))
    ce::DebugOutput("can not create a cwnd    " + std::to_string(errno) + "\r\n");
  m_NaviTree.SelectItem(1);
  m_NaviTree.SelectItem(2);
  m_NaviTree.OnKeyOk();
  CSplashWindow::HideSplash();
  // The window was laid out under the splash: all of it is drawn now.
  Invalidate(true);
  m_Timer3 = SetTimer(3, kFocusPeriodMs);
  SetTimer(4, kHeapPeriodMs);
  CMessageHub::GetInstance().Register(kHubSettingsSaved, this);
  m_HubRegistered = true;
  m_DataCenter.StartSampling();
  WriteSysLog("KX420 Started", CSysLog::kWarn);
  m_Started = true;
  if (m_StopPending) PostMessage(gui::WM_COMMAND, ID_EXIT_COMMAND, 0);
  return true;
}

bool CMainFrameDlg::StartDataCenter() {
  DataCenterStartRecord start;
  if (!ReadSystemId(start.systemId)) {
    ce::DebugOutput("get system Id failed! \r\n");
    return false;
  }
  if (Crc8(0, start.systemId, sizeof start.systemId) != 0) {
    ce::DebugOutput("system Id check crc failed! \r\n");
    return false;
  }
  AddLedFont();
  start.mainWnd = GetHandle();
  if (!m_DataCenter.Init(start)) {
    TraceError("init data center failed! \r\n");
    return false;
  }
  return true;
}

void CMainFrameDlg::PlaceControls() {
  MoveWindow({0, 0, 640, 480});
  m_StatusClock.MoveWindow({526, 448, 640, 480});
  m_StatusClock.Init(GetHandle());
  BuildNavigationTree();
}

void CMainFrameDlg::BuildNavigationTree() {
  m_NaviTree.MoveWindow({526, 0, 640, 447});
  m_NaviTree.SetListener(this);
  m_NaviTree.SetMainWnd(GetHandle());
  m_NaviTree.SetBackground(GetModuleDir() + "res/naviItems/bkgnd.bmp", false);
  InsertNavigationItems(m_NaviTree, GetModuleDir() + "res/naviItems/");
}

void CMainFrameDlg::ReadLanNames() {
  // The adapter names are key "DriverDirectory" of the sections "LAN1" and "LAN2".
  CIniFile ini;
  ini.Load(GetModuleDir() + "TKPQCfg.ini", 0);
  if (!ini.GetString("LAN1", "DriverDirectory", &m_Lan1Name, "")) {
    TraceError("读取网卡1名称失败!");
    return;
  }
  if (!ini.GetString("LAN2", "DriverDirectory", &m_Lan2Name, "")) TraceError("读取网卡2名称失败!");
}

void CMainFrameDlg::AddLedFont() {
  m_LedFontAdded = gui::AddFontFile(GetModuleDir() + "digifaw.ttf") != 0;
  if (!m_LedFontAdded) WriteSysLog(LoadString(kStrLedFontFailed), CSysLog::kWarn);
}

void CMainFrameDlg::RemoveLedFont() {
  if (m_LedFontAdded) gui::RemoveFontFile(GetModuleDir() + "digifaw.ttf");
  m_LedFontAdded = false;
}

void CMainFrameDlg::OnExitCommand() {
  m_DataCenter.Release();
  OnOK();
}

bool CMainFrameDlg::OnCommand(int id, int code, gui::CWnd* control) {
  if (id == ID_EXIT_COMMAND) {
    if (!m_Started) return true;
    // A box or the keyboard running its own loop over a page is closed first: the exit runs
    // once the loops and the page code that opened them have returned.
    if (EndModalBoxes()) PostMessage(gui::WM_COMMAND, ID_EXIT_COMMAND, 0);
    else OnExitCommand();
    return true;
  }
  return gui::CDialog::OnCommand(id, code, control);
}

void CMainFrameDlg::OnStopRequest() {
  if (m_Started) {
    PostMessage(gui::WM_COMMAND, ID_EXIT_COMMAND, 0);
    return;
  }
  // During the start-up a box on show is closed (a fatal box then ends the process); anything
  // else finishes the start-up first.
  if (!EndModalBoxes()) m_StopPending = true;
}

bool CMainFrameDlg::EndModalBoxes() {
  bool ended = false;
  for (gui::CWnd* window : gui::CDesktop::Get()->TopLevels()) {
    auto* box = dynamic_cast<gui::CDialog*>(window);
    if (box && box != this && box->IsModal()) {
      box->EndDialog(gui::IDCANCEL);
      ended = true;
    }
  }
  // A modal loop looks at its end after a message: during the start-up none may come.
  if (ended) PostMessage(WM_WAKE_MODAL_LOOPS, 0, 0);
  return ended;
}

gui::CDialog* CMainFrameDlg::RunningModalBox() const {
  for (gui::CWnd* window : gui::CDesktop::Get()->TopLevels()) {
    auto* box = dynamic_cast<gui::CDialog*>(window);
    if (box && box != this && box->IsModal()) return box;
  }
  return nullptr;
}

bool CMainFrameDlg::OnEraseBkgnd(gui::CDC& dc) {
  dc.FillSolidRect(GetClientRect(), kBackground);
  return false;
}

void CMainFrameDlg::OnDestroy() {
  ResetAllIndicatorLamps();
  if (m_Timer1) KillTimer(m_Timer1);
  if (m_Timer2) KillTimer(m_Timer2);
  if (m_HubRegistered) CMessageHub::GetInstance().Unregister(kHubSettingsSaved, this);
  m_HubRegistered = false;
  ReleaseServices();
  RemoveLedFont();
  RemoveBoxPorts();
  gui::CDialog::OnDestroy();
}

void CMainFrameDlg::ReleaseServices() {
  if (m_pHeartbeatQueue) {
    m_pHeartbeatQueue->Close();
    delete m_pHeartbeatQueue;
    m_pHeartbeatQueue = nullptr;
  }
  CRelayManager::GetInstance()->Release();
  CAlarmOutputState::GetInstance()->Release();
}
