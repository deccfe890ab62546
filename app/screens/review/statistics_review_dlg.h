// Statistics review: the operator picks a month and a day among the daily statistics files, a
// phase and one of nineteen quantities, and the statistics trend view shows that day's curves
// over the page until the operator goes back. The month and day lists are reloaded every minute.
#pragma once
#include <memory>
#include <string>

#include "ui/base_dialog.h"
#include "ui/bitmap_push_button.h"
#include "ui/combo_box_extend.h"
#include "screens/live/show_statistics_wave_ctrl.h"

constexpr int IDD_STATISTICS_REVIEW_DLG = 262;
constexpr int IDC_STAT_PHASE_L1 = 1017;
constexpr int IDC_STAT_PHASE_L2 = 1389;
constexpr int IDC_STAT_PHASE_L3 = 1390;
constexpr int IDC_STAT_MONTH = 1373;
constexpr int IDC_STAT_DAY = 1472;
// The month entry when no statistics file is listed.
inline constexpr const char* kNoHistoryEntry = "没有历史信息";

class CStatisticsReviewDlg : public CBaseDialog {
 public:
  static constexpr int kQuantityCount = 20;
  static constexpr int kGridRows = 10;
  static constexpr uintptr_t kReloadTimer = 1;
  static constexpr uint32_t kReloadMs = 60000;
  // Key-focus areas.
  enum { kTopRow = 0, kGrid = 1 };

  explicit CStatisticsReviewDlg(gui::CWnd* parent = nullptr);
  ~CStatisticsReviewDlg() override;

  // Main window, window text, selectors, layout, key focus, lists, timer 1; the view hidden.
  void Init(gui::WindowHandle mainWnd);
  // Reloads the month and day lists.
  void Refresh();
  // Before the page is hidden: closes an open list and hides the view.
  void ResetView();

  void OnKeyLeft() override;
  void OnKeyRight() override;
  void OnKeyUp() override;
  void OnKeyDown() override;
  void OnKeyOk() override;
  void OnKeyCancel() override;
  void OnSetKeyFocus() override;
  void OnKillKeyFocus() override;

  // The id and text of quantity button k.
  static int QuantityId(int k);
  static const char* QuantityText(int k);

  CShowStatisticsWaveCtrl* GetView() { return m_pView.get(); }
  CComboBoxExtend& GetMonthBox() { return m_Month; }
  CComboBoxExtend& GetDayBox() { return m_Day; }
  CBitmapPushButton& GetQuantityButton(int k) { return m_Quantity[k]; }
  CBitmapPushButton& GetPhaseButton(int p) { return m_Phase[p]; }
  int GetPhase() const { return m_PhaseIndex; }
  int GetFocusArea() const { return m_Area; }
  int GetFocusRow() const { return m_Row; }
  int GetFocusColumn() const { return m_Column; }
  bool IsDropDown() const { return m_DropDown != 0; }
  bool HasTimer() const { return m_TimerId != 0; }
  const std::string& GetSavedMonth() const { return m_SavedMonth; }
  const std::string& GetSavedDay() const { return m_SavedDay; }

 protected:
  // The window's key messages keep their handlers beside the key target's.
  using gui::CDialog::OnKeyDown;
  using gui::CDialog::OnKeyUp;
  bool OnInitDialog() override;
  bool OnCommand(int id, int code, gui::CWnd* control) override;
  gui::LRESULT WindowProc(uint32_t msg, gui::WPARAM w, gui::LPARAM l) override;
  void OnTimer(uintptr_t id) override;
  const gui::CBrush* OnCtlColor(gui::CDC& dc, gui::CWnd* control, gui::CtlColorKind kind) override;
  bool OnEraseBkgnd(gui::CDC& dc) override;
  void OnPaint(gui::CDC& dc) override;
  void OnDestroy() override;

 private:
  struct FocusEntry {
    int focused = 0;
    int enabled = 1;
    gui::CWnd* control = nullptr;
  };
  struct ControlBrushes {
    int id;
    std::unique_ptr<gui::CBrush> normal, focus;
  };

  void SkinSelectors();
  void LayoutControls();
  void CreateView();
  void PaintBackground();
  void InitKeyFocus();
  void ReloadLists();
  int FillMonthList();
  void FillDayList();
  void OnMonthCommitted();
  std::string GetSelectedDay();
  bool StatisticsFileExists(const std::string& day) const;
  void ShowQuantity(int k);
  void SetQuantityCheck(int k);
  void SetPhaseCheck(int phase);
  void MoveKeyFocus();
  FocusEntry& Entry(int area, int row, int column);
  bool InViewMode();
  CComboBoxExtend* OpenSelector();
  void CommitSelector();
  void CancelSelector();
  void ClickCentre(gui::CWnd& control);
  void DrawDateLabel(gui::CDC& dc);
  static std::string StatisticsFolder();

  std::unique_ptr<CShowStatisticsWaveCtrl> m_pView;
  CBitmapPushButton m_Phase[3];
  CBitmapPushButton m_Quantity[kQuantityCount];
  CComboBoxExtend m_Month;
  CComboBoxExtend m_Day;
  int m_PhaseIndex = 0;
  std::string m_MonthKey;
  std::string m_SavedMonth;
  std::string m_SavedDay;
  FocusEntry m_TopRow[5];
  FocusEntry m_Grid[kGridRows][2];
  int m_Area = kTopRow, m_Column = 0, m_Row = 0;
  int m_PrevArea = kTopRow, m_PrevColumn = 0, m_PrevRow = 0;
  int m_DropDown = 0;
  int m_SelectionOnOpen = -1;  // the open selector's selection when it was opened
  int m_KeyFocus = 0;
  uintptr_t m_TimerId = 0;
  gui::CBitmap m_Background;
  std::vector<ControlBrushes> m_Brushes;
  gui::CFont* m_Font = nullptr;
};
