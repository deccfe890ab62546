// The main window: brings the system up behind the splash, hosts the navigation tree, the
// status clock and the pages of the data center, routes every front-panel key to the current
// key target (the tree or the page on show) and ends the program on F4 or command 1010.
#pragma once
#include <memory>
#include <string>

#include "shell/data_center.h"
#include "gui/dialog.h"
#include "foundation/message_hub.h"
#include "ui/navi_listener.h"
#include "ui/picture_tree.h"
#include "ui/status_clock.h"

class CMsgQueue;

constexpr int IDD_MAINFRAME = 102;
constexpr int IDC_NAVI_TREE = 1389;
constexpr int IDC_STATUS_CLOCK = 1425;
constexpr int IDC_PASSWORD_WND = 1280;
constexpr int ID_EXIT_COMMAND = 1010;
constexpr uint32_t kHubSettingsSaved = 46;
constexpr uint32_t kHubLinkStateChanged = 41;

// The main window's timers: link check (1), heartbeat (2), focus (3), heap compaction (4).
constexpr uint32_t kLinkCheckPeriodMs = 1000;
constexpr uint32_t kHeartbeatPeriodMs = 1000;
constexpr uint32_t kFocusPeriodMs = 10000;
constexpr uint32_t kHeapPeriodMs = 30720;
// The heartbeat queue and its message: "Hello Word!" as UTF-16LE, no terminator (22 bytes).
inline constexpr const char* kHeartbeatQueueName = "MsgQueueTest";
inline constexpr char16_t kHeartbeatText[] = u"Hello Word!";
constexpr uint32_t kHeartbeatBytes = sizeof kHeartbeatText - sizeof(char16_t);

// Window messages the main window handles itself.
constexpr uint32_t WM_DSP_VERSION = 0x954;
constexpr uint32_t WM_REFRESH_EVENT_LIST = 0xA04;
constexpr uint32_t WM_REFRESH_STATISTICS_LIST = 0xA05;
constexpr uint32_t WM_REFRESH_ALARM_LIST = 0xA06;
// Posted to turn the modal loops once their dialogs were ended; nothing handles it.
constexpr uint32_t WM_WAKE_MODAL_LOOPS = gui::WM_APP + 0x101;

class CMainFrameDlg : public gui::CDialog, public CNaviListener, public CMessageListener {
 public:
  explicit CMainFrameDlg(gui::CWnd* parent = nullptr);
  ~CMainFrameDlg() override;

  // The key filter: TRUE when the message was consumed.
  bool PreTranslateMessage(gui::Msg& msg) override;
  // Hub message 46 (a settings page was saved): the device information of that page code goes
  // to the protocol side.
  void OnMessage(int32_t id, int32_t param) override;

  // A stop request (signal, desktop window closed): command 1010 once the start-up finished;
  // during the start-up it closes the boxes on show, or is kept until the start-up finished.
  // Command 1010 first closes the boxes that run over the pages.
  void OnStopRequest();
  // The exit path: release the data center, then end the modal run with OK.
  void OnExitCommand();

  // The link state of the adapters named LAN1 and LAN2: bit 0 port A up, bit 1 port B up.
  int CheckNetworkAdapter();
  // Reports a changed link state (hub message 41, not for the first state) and sets the
  // clock's link icon.
  void SetNetworkConnectType(int state);

  // Navigation handlers: the item's page operation, then the key target of the item.
  void OnNaviItem2() override { OpenItem(&CDataCenter::ShowMonitorPage3, false); }
  void OnNaviItem3() override { OpenItem(&CDataCenter::ShowMonitorPage1, false); }
  void OnNaviItem4() override { OpenItem(&CDataCenter::ShowMonitorPage2, false); }
  void OnNaviItem10() override { OpenItem(&CDataCenter::ShowRealValuePage, false); }
  void OnNaviItem22() override { OpenItem(&CDataCenter::ShowHarmonicPage1, true); }
  void OnNaviItem23() override { OpenItem(&CDataCenter::ShowHarmonicPage2, true); }
  void OnNaviItem25() override { OpenItem(&CDataCenter::ShowHarmonicPage3, true); }
  void OnNaviItem26() override { OpenItem(&CDataCenter::ShowHarmonicPage4, true); }
  void OnNaviItem27() override { OpenItem(&CDataCenter::ShowHarmonicPage5, true); }
  void OnNaviItem28() override { OpenItem(&CDataCenter::ShowHarmonicPage6, true); }
  void OnNaviItem29() override { OpenItem(&CDataCenter::ShowHarmonicPage7, true); }
  void OnNaviItem42() override { OpenItem(&CDataCenter::ShowFlickerPage1, false); }
  void OnNaviItem41() override { OpenItem(&CDataCenter::ShowFlickerPage2, false); }
  void OnNaviItem50() override { OpenItem(&CDataCenter::ShowPowerPage, false); }
  void OnNaviItem61() override { OpenItem(&CDataCenter::ShowUnbalancePage1, false); }
  void OnNaviItem62() override { OpenItem(&CDataCenter::ShowUnbalancePage2, false); }
  void OnNaviItem71() override { OpenItem(&CDataCenter::ShowStatisticsPage, true); }
  void OnNaviItem73() override { OpenItem(&CDataCenter::ShowEventListPage, true); }
  void OnNaviItem74() override { OpenItem(&CDataCenter::ShowTransientAlarmPage, true); }
  void OnNaviItem81() override { OpenItem(&CDataCenter::ShowFileManagerPage, true); }
  void OnNaviItem83() override { OpenItem(&CDataCenter::ShowParamFirPage, true); }
  void OnNaviItem84() override { OpenItem(&CDataCenter::ShowParamSecPage, true); }
  void OnNaviItem85() override { OpenItem(&CDataCenter::ShowRecordWaveSetPage, true); }
  void OnNaviItem86() override { OpenItem(&CDataCenter::ShowRelaySettingPage, true); }
  void OnNaviItem87() override { OpenItem(&CDataCenter::ShowWireConnTypePage, true); }

  // Read access for tests.
  CDataCenter& GetDataCenter() { return m_DataCenter; }
  CPictureTreeCtrl& GetNaviTree() { return m_NaviTree; }
  CTimerStaticCtrl& GetStatusClock() { return m_StatusClock; }
  CkeyEvent* GetKeyTarget() const { return m_pKeyTarget; }
  gui::CWnd* GetKeyTargetWnd() const { return m_pKeyTargetWnd; }
  gui::CWnd* GetLastPageWnd() const { return m_pLastPageWnd; }
  bool IsStarted() const { return m_Started; }

 protected:
  bool OnInitDialog() override;
  bool OnCommand(int id, int code, gui::CWnd* control) override;
  gui::LRESULT WindowProc(uint32_t msg, gui::WPARAM w, gui::LPARAM l) override;
  bool OnEraseBkgnd(gui::CDC& dc) override;
  void OnDestroy() override;
  // Timers 1-3 by their start results, timer 4 by its id.
  void OnTimer(uintptr_t id) override;

 private:
  // Start-up.
  bool StartDataCenter();
  void PlaceControls();
  void BuildNavigationTree();
  void ReadLanNames();
  void AddLedFont();
  void RemoveLedFont();
  void ReleaseServices();
  void SendHeartbeat();
  // The main window takes the keys back unless a modal box of the toolkit handles them.
  void TakeFocus();
  // A modal dialog of the toolkit on show (message box, on-screen keyboard), or null.
  gui::CDialog* RunningModalBox() const;
  // Ends every modal dialog of the toolkit on show with IDCANCEL; false when none runs.
  bool EndModalBoxes();
  // Ends a failed start with the error box of string `stringId` and exit code 1.
  [[noreturn]] void FailStart(unsigned stringId);

  // Keys and pages.
  void OnKeyPress(uint32_t key);
  void OnKeyRelease(uint32_t key);
  void SetKeyTarget(gui::CWnd* wnd, CkeyEvent* key);
  // Back and the first step of the shortcut keys: a page that is not editing hands the keys to
  // the tree (the last page is kept), an editing target cancels its edit.
  void LeavePage(bool focusTree);
  void OnShortcutKey0();
  void OnShortcutKey2();
  void OnShortcutKey6();
  void OnShortcutKeyE();
  void SelectItems(std::initializer_list<int> ids);
  void OpenItem(void (CDataCenter::*show)(), bool pageTakesKeys);
  void SetKeyTargetToCurrentPage();
  bool OnAppMessage(uint32_t msg);

  CDataCenter m_DataCenter;
  uintptr_t m_Timer1 = 0;
  uintptr_t m_Timer2 = 0;
  std::string m_Lan1Name;
  std::string m_Lan2Name;
  CPictureTreeCtrl m_NaviTree;
  CTimerStaticCtrl m_StatusClock;
  CkeyEvent* m_pKeyTarget;
  gui::CWnd* m_pKeyTargetWnd;
  CkeyEvent* m_pLastPageKey = nullptr;
  gui::CWnd* m_pLastPageWnd = nullptr;
  CMsgQueue* m_pHeartbeatQueue = nullptr;
  uintptr_t m_Timer3 = 0;
  int m_LastLinkState = -1;  // -1 until the first link check
  // The login object's window (its expiry timer's owner).
  gui::CWnd m_PasswordWnd;
  bool m_Started = false;      // the start-up finished
  bool m_StopPending = false;  // a stop request came during the start-up
  bool m_HubRegistered = false;
  bool m_LedFontAdded = false;
};
