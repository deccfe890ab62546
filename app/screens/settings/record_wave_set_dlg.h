// The recording settings page: three tabs ("手动录波": a manual start with the recorder's state,
// "触发录波": which limit violations start a recording, "DI电平录波": which digital-input edges
// do), worked with the front-panel keys; every save and manual start asks for the settings
// password.
#pragma once
#include "ui/gradient_button.h"
#include "foundation/message_hub.h"
#include "screens/settings/record_trigger_tab.h"
#include "screens/settings/tabbed_settings_page.h"

constexpr int IDD_RECORD_WAVE_SET_DLG = 283;
constexpr int IDC_MANUAL_RECORD = 1483;
constexpr int IDC_TOUCH_ENABLE = 1019;
constexpr int IDC_DI_ENABLE = 1485;
constexpr int IDC_SAVE_SETTINGS = 1035;
constexpr int IDC_TOUCH_ROW_FIRST = 8000;
constexpr int IDC_DI_ROW_FIRST = 9000;

constexpr int kTouchTriggerRows = 9;
constexpr int kDiTriggerRows = 4;
// Row captions (UTF-8) in fixed slots of 260.
extern const char g_TouchTriggerNames[kTouchTriggerRows][260];
extern const char g_DiTriggerNames[kDiTriggerRows][260];

class CRecordWaveSetDlg : public CTabbedSettingsPage, public CMessageListener {
 public:
  enum Tab { kManualTab = 0, kTouchTab = 1, kDiTab = 2 };
  static constexpr int kTabCount = 3;
  // The recorder's length argument of a manual start (20-ms steps: 60 s).
  static constexpr int kManualLength = 3000;

  explicit CRecordWaveSetDlg(gui::CWnd* parent = nullptr);
  ~CRecordWaveSetDlg() override;

  // Once, right after the window was created: keys' receiver, the page's controls and values,
  // then the registration for the recorder's state.
  void Init(gui::WindowHandle mainWnd);

  void OnKeyLeft() override;
  void OnKeyRight() override;
  void OnKeyUp() override;
  void OnKeyDown() override;
  void OnKeyOk() override;
  void OnKeyCancel() override {}
  void OnKillKeyFocus() override;

  // Hub message 35 (any thread): the recorder's state goes to the window.
  void OnMessage(int32_t id, int32_t param) override;

  bool IsModified() const;
  void SaveSettings();

  // State for tests and the shell.
  int GetOpenTab() const { return m_OpenTab; }
  int GetHighlightedTab() const { return m_HighTab; }
  int GetFocusLevel() const { return m_FocusLevel; }
  const std::string& GetRecorderText() const { return m_RecorderText; }
  const CRecordTriggerTab& TouchTab() const { return m_Touch; }
  const CRecordTriggerTab& DiTab() const { return m_Di; }
  // The rectangle the focus frame surrounds (before growing); empty without a focus.
  gui::Rect GetFocusRect() const;

 protected:
  // The window's key messages keep their handlers beside the key target's.
  using gui::CDialog::OnKeyDown;
  using gui::CDialog::OnKeyUp;
  bool OnInitDialog() override;
  gui::LRESULT WindowProc(uint32_t msg, gui::WPARAM w, gui::LPARAM l) override;
  void OnPaint(gui::CDC& dc) override;
  void OnDestroy() override;
  bool IsLightControl(int id) const override;

 private:
  gui::CButton* CreateCheckItem(int kind, int id, const gui::Rect& rect);
  void BuildPage();
  void DrawBackgrounds();
  void LoadValues();
  void BuildNavigators();
  void ShowTabControls();
  void OpenHighlightedTab();
  void SetRecorderLook(int state);
  void StartManualRecord();
  CRecordTriggerTab* OpenTriggerTab();
  void DrawStatusLine();

  int m_OpenTab = kManualTab;
  int m_HighTab = kManualTab;
  int m_FocusLevel = 0;
  bool m_SkipDiText = false;  // the first repaint after the keys left the DI tab
  bool m_Registered = false;
  std::string m_RecorderText;
  CRecordTriggerTab m_Touch{"选择了触发录波", "未选择触发录波"};
  CRecordTriggerTab m_Di{"选择了DI电平触发录波", "未选择DI电平触发录波"};
  CGradientButton m_ManualButton;
  CGradientButton m_SaveButton;
  gui::CButton m_TouchEnable;
  gui::CButton m_DiEnable;
};
