// Measurement-point and limit settings page: four tabs (measurement point with the voltage
// level, transient thresholds, steady-state limits, harmonic current limits), edited with the
// front-panel keys digit by digit or by double tap, each tab saved behind the settings password.
#pragma once
#include <array>
#include <cstdint>

#include "ui/base_dialog.h"
#include "ui/combo_box_extend.h"
#include "screens/settings/field_group.h"
#include "ui/gradient_button.h"
#include "ui/harm_cur_ctrl.h"
#include "foundation/message_hub.h"
#include "screens/settings/settings_look.h"
#include "screens/settings/settings_page_look.h"

constexpr int IDD_PARAM_SEC_DLG = 192;
constexpr int IDC_PARAM_SAVE = 1287;
constexpr int IDC_VOLTAGE_LEVEL = 1251;
constexpr int IDC_ZERO_SEQUENCE = 1488;
constexpr int IDC_HARM_CUR_TABLE = 1249;

class CParamSecDlg : public CBaseDialog, public CMessageListener {
 public:
  enum Tab { kPointTab, kTransientTab, kLimitTab, kHarmTab, kTabCount };
  enum CellKind : uint8_t { kCellNone, kCellField, kCellLevel, kCellZero, kCellSave, kCellTable };
  // A cell of a tab's focus grid; `field` is the field number for kCellField.
  struct Cell {
    CellKind kind = kCellNone;
    int field = 0;
    bool operator==(const Cell&) const = default;
  };
  struct Cursor {
    int row = 0;
    int column = 0;
  };

  explicit CParamSecDlg(gui::CWnd* parent = nullptr);
  ~CParamSecDlg() override;

  void Init(gui::WindowHandle mainWnd);
  void InitOnFirstShow();
  // Loads the four tabs from the store; the loaded values become the reference values.
  void ReloadAll();
  // Shows the open tab's controls and enables Save when the tab holds changes.
  void ShowTab();
  void SelectTab(int n);
  void OnSave();
  // Applies the limits of the stored voltage level (capacity, THD and harmonic limits).
  void ApplyVoltageLevel();

  // Hub 33 (any thread): the page reloads in its own thread.
  void OnValueChanged(int32_t id, float value) override;

  void OnKeyLeft() override;
  void OnKeyRight() override;
  void OnKeyUp() override;
  void OnKeyDown() override;
  void OnKeyOk() override;
  void OnKeyCancel() override;
  void OnSetKeyFocus() override;
  void OnKillKeyFocus() override;

  bool PreTranslateMessage(gui::Msg& msg) override;

  int GetOpenTab() const { return m_OpenTab; }
  int GetTabCursor() const { return m_TabCursor; }
  bool IsFocusInBody() const { return m_FocusInBody != 0; }
  bool HasChanges(int tab) const { return m_Changed[size_t(tab)] != 0; }
  bool IsEditing(int tab) const { return m_Editing[size_t(tab)] != 0; }
  Cell GetFocusedCell() const { return GetFocusedCellOf(m_OpenTab); }
  Cell GetFocusedCellOf(int tab) const { return CellAt(tab, m_Cursor[size_t(tab)]); }
  CFieldGroup& Fields(int tab) { return *m_Groups[size_t(tab)]; }
  CComboBoxExtend& LevelList() { return m_LevelList; }
  CComboBoxExtend& ZeroList() { return m_ZeroList; }
  CHarmCurCtrl& HarmTable() { return m_HarmTable; }
  CGradientButton& SaveButton() { return m_Save; }
  int GetTabState(int tab) const { return m_Look.Tabs().GetState(tab); }

 protected:
  // The window's key messages keep their handlers beside the key target's.
  using gui::CDialog::OnKeyDown;
  using gui::CDialog::OnKeyUp;
  bool OnInitDialog() override;
  void OnPaint(gui::CDC& dc) override;
  bool OnEraseBkgnd(gui::CDC&) override { return false; }
  const gui::CBrush* OnCtlColor(gui::CDC& dc, gui::CWnd* control, gui::CtlColorKind kind) override;
  bool OnCommand(int id, int code, gui::CWnd* control) override;
  void OnDestroy() override;

 private:
  // Building and drawing.
  void BuildPages();
  void RenderTabImage(int tab);
  void SetupLists();
  gui::CWnd* CellWindow(const Cell& cell);
  gui::CWnd* FocusTarget();
  void DrawPrompt(const Cell& cell);

  // Loading and change tracking.
  void LoadPointFields();
  void LoadTransientFields();
  void LoadLimitFields();
  void LoadHarmFields();
  void RememberValues(int tab);
  bool IsTabChanged(int tab);

  // The focus grids.
  static Cell CellAt(int tab, const Cursor& cursor);
  void MoveCursor(int row, int column);
  void FocusTabRow();
  void NavigatePoint(uint32_t key);
  void NavigateTransient(uint32_t key);
  void NavigateLimit(uint32_t key);
  void HarmKey(uint32_t key);
  void BodyKey(uint32_t key);

  // Editing a field or list of tabs 0 to 2.
  void BeginFieldEdit(const Cell& cell);
  void EndFieldEdit(const Cell& cell);
  void FinishFieldEdit();
  void CancelFieldEdit();
  void StepEdit(const Cell& cell, uint32_t key);
  void OnDoubleTap(gui::CWnd* tapped);
  void EditWithKeyboard(int tab, int field);

  void ReloadAfterRemoteChange(bool remoteSet);

  CGradientButton m_Save;
  CFieldGroup m_PointFields;
  CComboBoxExtend m_LevelList;
  CComboBoxExtend m_ZeroList;
  CFieldGroup m_TransientFields;
  CFieldGroup m_LimitFields;
  CHarmCurCtrl m_HarmTable;
  std::array<CFieldGroup*, 3> m_Groups;
  std::array<int32_t, kTabCount> m_Changed{};
  int32_t m_ReloadedWhileEditing = 0;
  float m_ValueBeforeEdit = 0.0f;
  std::array<int32_t, 2> m_ListReference{};    // voltage level, zero sequence
  std::array<int32_t, kTabCount> m_Editing{};  // tabs 0 to 2: a field is being edited
  CSettingsPageLook m_Look{kTabCount};
  int m_TabCursor = 0;
  int m_FocusInBody = 1;
  int m_HasKeys = 0;
  std::array<Cursor, kTabCount> m_Cursor{};
  int m_RememberedColumn = 0;  // measurement-point tab: column before Down
  int m_SaveFromField3 = 0;    // transient tab: Save reached from field 3
  int m_OpenTab = kPointTab;
  bool m_Built = false;
  bool m_Registered = false;
};
