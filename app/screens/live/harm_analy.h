// Harmonic analysis: spectra of the three phases' voltage or current harmonics, tables of the
// harmonic values with their phase angles or of their content ratios, of the interharmonic
// groups, of the high-frequency bands and of the harmonic powers. The navigation tree opens it
// through one of its seven view operations; it refreshes at every 0x8002 of the data center.
#pragma once
#include <cstdint>
#include <memory>

#include "ui/base_dialog.h"
#include "ui/bitmap_push_button.h"
#include "screens/live/harm_bar_chart.h"
#include "foundation/message_hub.h"
#include "screens/live/screen_data.h"
#include "ui/skin_list_ctrl.h"

constexpr int IDD_HARM_ANALY = 130;

// Controls of template 130.
constexpr int IDC_HARM_CHART_L1 = 1034;
constexpr int IDC_HARM_CHART_L2 = 1035;
constexpr int IDC_HARM_CHART_L3 = 1036;
constexpr int IDC_HARM_PHASE_L1 = 1053;
constexpr int IDC_HARM_PHASE_L2 = 1054;
constexpr int IDC_HARM_PHASE_L3 = 1055;
constexpr int IDC_HARM_RMS = 1037;
constexpr int IDC_HARM_CONTENT = 1038;
constexpr int IDC_HARM_VOLT_VALUES = 1480;
constexpr int IDC_HARM_VOLT_RATIOS = 1284;
constexpr int IDC_HARM_CUR_VALUES = 1278;
constexpr int IDC_HARM_CUR_RATIOS = 1285;
constexpr int IDC_HARM_INTERHARMONIC = 1391;
constexpr int IDC_HARM_BANDS = 1033;
constexpr int IDC_HARM_POWER = 1283;

// Cursor blinking: 291 toggles the marker, 292 resumes blinking after a cursor move.
constexpr uintptr_t kHarmBlinkTimer = 291;
constexpr uintptr_t kHarmRestartTimer = 292;
// A refresh held back by the refresh limit.
constexpr uintptr_t kHarmRefreshTimer = 293;
constexpr uint64_t kHarmMinRefreshMs = 200;

class CWireConnMgr;

class CHarmAnaly : public CBaseDialog, public CMessageListener {
 public:
  // The views (m_viewMode).
  enum ViewMode { kSpectrum = 0, kValueTable = 1, kInterharmonicTable = 2, kBandTable = 3, kPowerTable = 4 };

  explicit CHarmAnaly(gui::CWnd* parent = nullptr);
  ~CHarmAnaly() override;

  // Keeps the shared record and the record lock, sets the main window; returns 1.
  int Init(const HarmonicScreenData* data);
  void ShowVoltageSpectrum();
  void ShowVoltageTable();
  void ShowCurrentSpectrum();
  void ShowCurrentTable();
  void ShowContentTable();
  void ShowVoltageCurrentTable();
  void ShowHarmonicPowerTable();
  void OnDataUpdate() override;

  void OnKeyLeft() override { MoveKey(false); }
  void OnKeyRight() override { MoveKey(true); }
  void OnKeyUp() override {}
  void OnKeyDown() override {}
  void OnKeyOk() override;
  void OnSetKeyFocus() override;
  void OnKillKeyFocus() override;

  // State, for the shell and tests.
  int32_t GetViewMode() const { return m_viewMode; }
  int32_t IsCurrent() const { return m_isCurrent; }
  int32_t GetFocus() const { return m_focus; }
  int32_t GetPhase() const { return m_phase; }
  int32_t GetTableKind() const { return m_tableKind; }
  int32_t GetPowerDivisor() const { return m_powerDivisor; }
  CHistogramCtrl& GetChart(int phase) { return m_chart[phase]; }

 protected:
  // The window's key messages keep their handlers beside the key target's.
  using gui::CDialog::OnKeyDown;
  using gui::CDialog::OnKeyUp;
  bool OnInitDialog() override;
  bool OnCommand(int id, int code, gui::CWnd* control) override;
  void OnTimer(uintptr_t id) override;
  const gui::CBrush* OnCtlColor(gui::CDC& dc, gui::CWnd* control, gui::CtlColorKind kind) override;
  void OnPaint(gui::CDC& dc) override;
  bool OnEraseBkgnd(gui::CDC&) override { return false; }
  void OnDestroy() override;

 private:
  void DoDataExchange();
  void SetUpCharts();
  void PlaceButtons();
  void CreateTitleBrushes();
  void SetUpLists();
  gui::CBitmap LoadTitleBitmap() const;

  void HideAllLists();
  void ShowCharts(bool show);
  void ShowValueButtons(bool show);
  void ShowSpectrum(int32_t isCurrent);
  void ShowTableView(int32_t mode, CSkinListCtrl& list);

  // A consistent copy of the shared record.
  const MeasureRecord& TakeRecord();
  int TablePhase() const;
  bool IsPhasePresent(int phase) const;
  void UpdateUnits(const MeasureRecord& rec);
  void Refresh(const MeasureRecord& rec);
  void RefreshSpectrum();
  void DrawSpectrum();
  void DrawSpectrum(const MeasureRecord& rec);
  void FillValueTable(const MeasureRecord& rec, int phase);
  void FillRatioTable(const MeasureRecord& rec, int phase);
  void FillInterharmonicTable(const MeasureRecord& rec, int phase);
  void FillBandTable(const MeasureRecord& rec, int phase);
  void FillPowerTable(const MeasureRecord& rec, int phase);
  float VoltDivisor() const;
  float CurDivisor() const;

  void MoveKey(bool right);
  void CheckPhaseButtons();
  void CheckValueButtons();
  void RedrawFocus();
  void OnPhase(int phase);
  void OnTableKind(int32_t kind);
  void BlinkOn();
  void BlinkOff();
  void BlinkPause();

  int32_t m_isCurrent = 0;
  CHistogramCtrl m_chart[3];
  SharedRecord m_record;
  int32_t m_viewMode = kSpectrum;
  std::unique_ptr<gui::CBrush> m_titleBrush[5];
  std::unique_ptr<gui::CBrush> m_focusBrush[5];
  gui::CWnd* m_keyTable[5] = {};
  int32_t m_prevFocus = 0;
  int32_t m_focus = 0;
  int32_t m_phase = 0;
  gui::CBitmap m_titleBitmap;
  gui::CBitmap m_headerBitmap;
  CLock* m_lock = nullptr;
  CBitmapPushButton m_phaseButton[3];
  CBitmapPushButton m_valueButton[2];
  int32_t m_tableKind = 0;
  CSkinListCtrl m_powerList;
  CSkinListCtrl m_bandList;
  CSkinListCtrl m_interList;
  CSkinListCtrl m_voltValueList;
  CSkinListCtrl m_voltRatioList;
  CSkinListCtrl m_curValueList;
  CSkinListCtrl m_curRatioList;
  int32_t m_powerDivisor = 1;
  uintptr_t m_blinkTimer = 0;
  uintptr_t m_restartTimer = 0;
  int32_t m_hasKeyFocus = 0;
  int32_t m_kiloAmp = 0;
  int32_t m_kiloVolt = 0;
  CWireConnMgr* m_wiring = nullptr;
  uintptr_t m_refreshTimer = 0;
  bool m_refreshed = false;
  uint64_t m_lastRefreshMs = 0;
  std::unique_ptr<MeasureRecord> m_values = std::make_unique<MeasureRecord>();  // copy being shown
};
