// The relay settings page: two tabs, "状态信息" (each relay's state with what last moved it, and
// the level of each digital input, kept current while the page exists; the relays are switched
// by tapping their radio buttons) and "继电器2关联" (which steady-state limit violations move
// relay 2, saved behind the settings password).
#pragma once
#include "ui/bitmap_push_button.h"
#include "screens/settings/check_item_rows.h"
#include "ui/combo_box_extend.h"
#include "foundation/callback.h"
#include "ui/gradient_button.h"
#include "ui/key_navigator.h"
#include "foundation/message_hub.h"
#include "screens/settings/tabbed_settings_page.h"

constexpr int IDD_RELAY_SETTING_DLG = 285;
constexpr int IDC_RELAY1_OPEN = 1022;
constexpr int IDC_RELAY1_CLOSE = 1023;
constexpr int IDC_RELAY2_OPEN = 1024;
constexpr int IDC_RELAY2_CLOSE = 1025;
constexpr int IDC_RELAY_ACTION_TYPE = 1486;
constexpr int IDC_RELAY_SPARE_STATIC = 1487;
constexpr int IDC_RELAY1_LABEL = 1488;
constexpr int IDC_RELAY2_LABEL = 1489;
constexpr int IDC_INPUT1_LEVEL = 1490;
constexpr int IDC_INPUT2_LEVEL = 1491;
constexpr int IDC_RELAY1_ACTION = 1492;
constexpr int IDC_RELAY2_ACTION = 1493;
constexpr int IDC_RELAY_CHECK1 = 1019;
constexpr int IDC_RELAY_CHECK2 = 1485;
constexpr int IDC_RELAY_SAVE = 1035;
constexpr int IDC_STEADY_ROW_FIRST = 8000;

constexpr int kSteadyEventRows = 11;
// Association row captions (UTF-8) in fixed slots of 260.
extern const char g_SteadyEventNames[kSteadyEventRows][260];

class CRelaySettingDlg : public CTabbedSettingsPage, public CMessageListener {
 public:
  enum Tab { kStatusTab = 0, kAssociationTab = 1 };
  static constexpr int kTabCount = 2;
  static constexpr int kSaveNode = 11;
  static constexpr int kStartNode = 12;

  explicit CRelaySettingDlg(gui::CWnd* parent = nullptr);
  ~CRelaySettingDlg() override;

  // Once, right after the window was created: keys' receiver, the page and its relay listener.
  void Init(gui::WindowHandle mainWnd);

  // The relay manager's listener (any thread): a RELAYIOSTATE for the window. 1.
  int OnIoState(void* record);

  void OnKeyLeft() override;
  void OnKeyRight() override;
  void OnKeyUp() override;
  void OnKeyDown() override;
  void OnKeyOk() override;
  void OnKeyCancel() override {}
  void OnKillKeyFocus() override;

  bool IsModified() const;
  void SaveSettings();

  // State for tests.
  int GetOpenTab() const { return m_OpenTab; }
  int GetHighlightedTab() const { return m_HighTab; }
  int GetFocusLevel() const { return m_FocusLevel; }
  int GetCurrentNode() const { return m_Navigator.GetCurrentIndex(); }
  int GetActionType() const { return m_ActionType; }
  const CCheckItemRows& Rows() const { return m_Rows; }
  // The rectangle the focus frame surrounds (before growing); empty without one.
  gui::Rect GetFocusRect() const;

 protected:
  // The window's key messages keep their handlers beside the key target's.
  using gui::CDialog::OnKeyDown;
  using gui::CDialog::OnKeyUp;
  bool OnInitDialog() override;
  gui::LRESULT WindowProc(uint32_t msg, gui::WPARAM w, gui::LPARAM l) override;
  bool OnCommand(int id, int code, gui::CWnd* control) override;
  void OnPaint(gui::CDC& dc) override;
  void OnDestroy() override;
  bool IsLightControl(int id) const override;

 private:
  static constexpr CMemberCallback<CRelaySettingDlg>::Member kIoStateMember = &CRelaySettingDlg::OnIoState;

  gui::CButton* CreateCheckItem(int id, const gui::Rect& rect);
  void BuildPage();
  void DrawBackgrounds();
  void LoadValues();
  void BuildNavigator();
  void ShowTabControls();
  void ShowRelayState(int relay, uint32_t state);
  void WriteActionLine(int relay);
  void ApplyIoState(uint32_t channel, uint32_t state);
  void StopListening();

  int m_OpenTab = kStatusTab;
  int m_HighTab = kStatusTab;
  int m_FocusLevel = 0;
  int m_RememberedNode = 0;
  int m_ActionType = 1;
  int m_StoredActionType = 1;
  bool m_Listening = false;
  CMemberCallback<CRelaySettingDlg> m_IoCallback{this, kIoStateMember};
  CBitmapPushButton m_Radio[4];  // 1022-1025
  CComboBoxExtend m_ActionCombo;
  CGradientButton m_SaveButton;
  CCheckItemRows m_Rows;
  CKeyNavigator m_Navigator;
  gui::CFont* m_RowFont = nullptr;  // the rows' captions fill their 150 pixels with it
};
