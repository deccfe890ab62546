// The system settings page: four sub-pages behind a tab row (system information, network
// settings, time setting and synchronisation, password change), driven by the front-panel keys,
// taps and the on-screen keyboard. The page also owns the time synchronisation thread, which
// runs from the creation of its window to its destruction whether the page is shown or not.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "ui/base_dialog.h"
#include "ce/sync.h"
#include "ui/combo_box_extend.h"
#include "screens/settings/focus_grid.h"
#include "ui/gradient_button.h"
#include "gui/button.h"
#include "gui/edit.h"
#include "gui/static_control.h"
#include "screens/settings/keyboard_edit.h"
#include "foundation/message_hub.h"
#include "foundation/network_adapter.h"
#include "screens/settings/settings_look.h"
#include "screens/settings/settings_page_look.h"
#include "core/time_sync.h"

constexpr int IDD_PARAM_FIR_DLG = 191;

// Controls of the page.
enum ParamFirControlId : int {
  IDC_HW_VERSION = 1445,
  IDC_SW_VERSION = 1446,
  IDC_OS_VERSION = 1447,
  IDC_DSP_VERSION = 1448,
  IDC_SERIAL_NUMBER = 1449,
  IDC_LAN1_IP = 1234,
  IDC_LAN1_MASK = 1238,
  IDC_LAN1_GATEWAY = 1242,
  IDC_LAN1_MAC = 1246,
  IDC_LAN2_IP = 1243,
  IDC_LAN2_MASK = 1245,
  IDC_LAN2_GATEWAY = 1247,
  IDC_LAN2_MAC = 1248,
  IDC_COMBO_DHCP = 1305,
  IDC_COMBO_DHCP2 = 1306,
  IDC_COMBO_BAND = 1290,
  IDC_COM1 = 1459,
  IDC_SERVER_IP = 1249,
  IDC_YEAR = 1463,
  IDC_MONTH = 1464,
  IDC_DAY = 1465,
  IDC_HOUR = 1439,
  IDC_MINUTE = 1440,
  IDC_SECOND = 1441,
  IDC_GPS_SYNC = 1019,
  IDC_SAVE_SERVER = 1435,
  IDC_SET_TIME = 1436,
  IDC_SYNC_STATUS = 1437,
  IDC_MANUAL_STATUS = 1438,
  IDC_OLD_PASSWORD = 1254,
  IDC_NEW_PASSWORD = 1255,
  IDC_CONFIRM_PASSWORD = 1256,
  IDC_SAVE = 1284,
};

// Posted to the page by the hub listeners and the time synchronisation thread, which never
// touch its controls: the page does the work in the user-interface thread.
constexpr uint32_t WM_PARAMFIR_RELOAD = gui::WM_APP + 0x101;       // hub 32
constexpr uint32_t WM_PARAMFIR_ADAPTERS = gui::WM_APP + 0x102;     // hub 34 and 41
constexpr uint32_t WM_PARAMFIR_SERVER = gui::WM_APP + 0x103;       // hub 36
constexpr uint32_t WM_PARAMFIR_SYNC_STATUS = gui::WM_APP + 0x104;  // wParam: SyncStatus

// "V" and the product version with every ", " replaced by ".".
std::string SoftwareVersionText(const std::string& productVersion);

class CParamFirDlg : public CBaseDialog, public CMessageListener {
 public:
  enum SubPage { kInfoPage = 0, kNetworkPage = 1, kTimePage = 2, kPasswordPage = 3, kSubPageCount = 4 };
  // Timers of the page.
  static constexpr uintptr_t kSyncTimer = 1;
  static constexpr uintptr_t kManualMessageTimer = 3;
  static constexpr uintptr_t kPasswordMessageTimer = 4;
  static constexpr uint32_t kMessageMs = 5000;
  // Texts of the status line written for the synchronisation thread.
  enum SyncStatus : int {
    kGpsOk,
    kGpsFailedServerOk,
    kGpsFirstBothFailed,
    kServerOk,
    kServerFailedGpsOk,
    kServerFirstBothFailed,
    kSyncStatusCount
  };
  static const char* const kSyncStatusTexts[kSyncStatusCount];

  explicit CParamFirDlg(gui::CWnd* parent = nullptr);
  ~CParamFirDlg() override;

  const char* GetRuntimeClass() const { return "CParamFirDlg"; }
  // Lays the page out, loads the stored values and subscribes to the hub; once, after the
  // window exists.
  void Init(gui::WindowHandle mainWnd);
  // The five texts of the system information.
  void ShowVersionInfo();
  // Reloads every stored value into the page.
  void Refresh();

  // Hub listener (any thread): posts the work to the page.
  void OnMessage(int32_t id, int32_t param) override;
  bool PreTranslateMessage(gui::Msg& msg) override;

  void OnKeyLeft() override;
  void OnKeyRight() override;
  void OnKeyUp() override;
  void OnKeyDown() override;
  void OnKeyOk() override;
  void OnKeyCancel() override;
  void OnSetKeyFocus() override;
  void OnKillKeyFocus() override;

  // 31, 28/29, 31, 30, ... for months 1 to 12 (Gregorian leap years); 0 for another month.
  static int DaysInMonth(int year, int month);

  // State seen by tests and the shell.
  int GetSubPage() const { return m_SubPage; }
  int GetFocusTab() const { return m_FocusTab; }
  int GetFocusLevel() const { return m_InPage; }
  bool HasKeyFocus() const { return m_HasKeyFocus != 0; }
  bool IsModified() const { return m_Modified != 0; }
  // The control under the focus inside the open sub-page; null on the tab row or sub-page 0.
  gui::CWnd* GetFocusedControl();
  int GetSyncType() const { return m_SyncType.load(); }
  // For tests: the hook of the synchronisation that the thread and the manual setting share
  // (CTimeSync::SetSyncHook); set it while no synchronisation runs.
  void SetSyncHook(std::function<void(int32_t type)> hook) { m_TimeSync.SetSyncHook(std::move(hook)); }
  const std::string& GetPasswordMessage() const { return m_PasswordMessage; }
  const CSettingsTabs& Tabs() const { return m_Look.Tabs(); }

 protected:
  // The window's key messages keep their handlers beside the key target's.
  using gui::CDialog::OnKeyDown;
  using gui::CDialog::OnKeyUp;
  bool OnInitDialog() override;
  void OnPaint(gui::CDC& dc) override;
  bool OnEraseBkgnd(gui::CDC&) override { return true; }  // the painting covers the client area
  const gui::CBrush* OnCtlColor(gui::CDC& dc, gui::CWnd* control, gui::CtlColorKind kind) override;
  bool OnCommand(int id, int code, gui::CWnd* control) override;
  void OnTimer(uintptr_t id) override;
  void OnLButtonDown(gui::Point p) override;
  void OnDestroy() override;
  gui::LRESULT WindowProc(uint32_t msg, gui::WPARAM w, gui::LPARAM l) override;

 private:
  // Page frame (param_fir_dlg.cpp).
  void BindControls();
  void LayOut();
  void PlaceControl(int id);
  void DrawCommonBackground(CPageImage& image);
  void OpenSubPage(int subPage);
  void ShowSubPage();
  void MarkModified();
  bool HasChanges();
  void OnSave();
  void Redraw() { Invalidate(false); }
  void EndTimeSync();

  // Keys and taps (param_fir_keys.cpp).
  void BuildFocusGrids();
  CFocusGrid* OpenGrid();
  void MoveFocus();
  void OnNavKey(int key);
  void KeyOnTabRow(int key);
  void KeyOnNetwork(int key);
  void KeyOnTime(int key);
  void KeyOnPassword(int key);
  void OkOnTime();
  void BeginEdit(CPQEdit& field, int& editingFlag);
  void EndEdit(CPQEdit& field, int& editingFlag);
  void EndNetworkEdit(CPQEdit& field);
  void EndTimeEdit(CPQEdit& field);
  void CancelNetworkEdit(CPQEdit& field);
  void CancelTimeEdit(CPQEdit& field);
  CPQEdit* EditedField(int page);
  void TapControl(gui::CWnd& control, bool doubleTap);
  bool OpenKeyboardAt(gui::WindowHandle target);

  // System information (param_fir_versions.cpp).
  void DrawInfoBackground();

  // Network settings (param_fir_network.cpp).
  void DrawNetworkBackground();
  void InitNetworkFields();
  void LoadBaudRates();
  int ReadAdapters();
  void ShowAdapter(int adapter, const ADAPTERIPINFO* info);
  bool NetworkChanged();
  int SaveNetwork();
  void RestoreNetwork();
  CKeyboardEdit& NetworkField(int adapter, int field);

  // Time setting (param_fir_time.cpp).
  void DrawTimeBackground();
  void InitTimeFields();
  int ReadTimeServer();
  void FillDateTime();
  void ClampDay();
  void SaveTimeServer();
  void SetDateTime();
  void ChangeSyncType();
  void StopManualMessage();
  void OnManualMessageTimer();

  // Time synchronisation thread (param_fir_time_sync.cpp).
  int StartTimeSync();
  void TimeSyncProc();
  void RunSyncCycle(int type);
  bool SyncFromServer();
  bool SyncFromGps();
  void PostSyncStatus(SyncStatus status);

  // Password change (param_fir_password.cpp).
  void DrawPasswordBackground();
  void DrawPasswordStrip(gui::CDC& dc);
  void DrawPasswordMessage(gui::CDC& dc);
  int ChangePassword();
  void ClearPasswordFields();
  void OnPasswordMessageTimer();

  // Controls.
  gui::CStatic m_VersionText[5];  // 1445, 1446, 1448, 1447, 1449 in table order
  CKeyboardEdit m_NetEdit[2][4];  // [LAN1, LAN2][IP, mask, gateway, MAC]
  CComboBoxExtend m_DhcpBox[2];
  CComboBoxExtend m_BaudBox[2];
  CKeyboardEdit m_ServerEdit;
  CKeyboardEdit m_DateEdit[3];  // year, month, day
  CKeyboardEdit m_TimeEdit[3];  // hour, minute, second
  gui::CButton m_GpsCheck;
  CGradientButton m_SaveServerButton;
  CGradientButton m_SetTimeButton;
  CGradientButton m_SaveButton;
  gui::CStatic m_SyncStatus;
  gui::CStatic m_ManualStatus;
  gui::CEdit m_PasswordEdit[3];  // old, new, confirmation

  // Page state.
  int m_SubPage = kInfoPage;
  int m_Modified = 0;
  int m_FirstLoad = 1;

  // Navigation.
  int m_FocusTab = 0;
  int m_PrevFocusTab = 0;
  int m_InPage = 0;
  int m_HasKeyFocus = 0;
  CFocusGrid m_Grid[kSubPageCount];
  int m_Editing1 = 0;
  int m_ListOpen1 = 0;
  int m_Editing2 = 0;
  std::string m_EditStartText;
  float m_EditStartValue = 0.0f;
  int m_KeyToggle = 0;

  // Stored copies of the network sub-page.
  std::string m_StoredNetText[2][4];
  int m_StoredDhcp[2] = {0, 0};
  int m_StoredBaud[2] = {0, 0};
  std::string m_AdapterName[2];
  ADAPTERIPINFO m_AdapterInfo[2] = {};

  // Time synchronisation.
  std::string m_StoredServer;
  CTimeSync m_TimeSync{1};
  std::mutex m_SyncLock;  // one type-and-synchronise step at a time on m_TimeSync
  std::thread m_SyncThread;
  std::unique_ptr<ce::Event> m_SyncEvent;
  std::atomic<int> m_Running{1};
  std::atomic<int> m_SyncType{2};
  uintptr_t m_ManualTimer = 0;

  // Password change.
  std::string m_PasswordHint[3];
  int m_DrawHint = 0;
  std::string m_PasswordMessage;
  uintptr_t m_PasswordTimer = 0;

  // Drawing.
  CSettingsPageLook m_Look{kSubPageCount};
  gui::CBrush m_Brush = gui::CBrush::Solid(kSettingsFill);
  gui::CBrush m_DefaultBrush = gui::CBrush::Solid(gui::Rgb(255, 255, 255));
};
