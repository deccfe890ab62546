// Trend of one day's interval statistics: for the quantity and phase picked on the statistics
// review page it reads the day's statistics file, plots the maximum, average, minimum and CP95
// series (or the series the quantity has) over 24 hours, lets the operator switch series and
// the drawing mode and go back. A dialog laid over the review page, which keeps the keys and
// hands them on to the key operations here.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "ce/time.h"
#include "screens/live/day_statistics_ctrl.h"
#include "ui/gradient_button.h"
#include "gui/dialog.h"
#include "screens/live/show_wave.h"

constexpr int IDD_SHOW_STATISTICS_WAVE = 268;
constexpr int IDC_STAT_CHART = 1372;
constexpr int IDC_STAT_SECOND_PLOT = 1444;
constexpr int IDC_STAT_START_TIME = 1353;
constexpr int IDC_STAT_END_TIME = 1354;
constexpr int IDC_STAT_MAX = 1019;
constexpr int IDC_STAT_MIN = 1020;
constexpr int IDC_STAT_CP95 = 1021;
constexpr int IDC_STAT_AVG = 1022;
constexpr int IDC_STAT_LINE_MODE = 1023;
constexpr int IDC_STAT_BACK = 1457;
// Posted to the notify window by the back button (both parameters 0).
constexpr uint32_t WM_STATISTICS_VIEW_BACK = 0xA07;

class CShowStatisticsWaveCtrl : public gui::CDialog {
 public:
  // Focus ring indexes.
  enum { kFocusMax, kFocusAvg, kFocusMin, kFocusCp95, kFocusLineMode, kFocusBack, kFocusCount };

  explicit CShowStatisticsWaveCtrl(gui::CWnd* parent = nullptr);
  ~CShowStatisticsWaveCtrl() override;

  // Stores the window that gets the keys back and the one told of the back button, lays the
  // view out and sets up the focus ring.
  void Init(gui::WindowHandle keyTarget, gui::WindowHandle notifyWnd);
  // Puts the chart back in its place, shows the key target and hides the view.
  void Close();

  // One view of the day `day` (its file name without extension, "YYYYMMDD"). Phases 0-2 are
  // L1-L3; harmonic index 0-3 are orders 3, 5, 7, 9.
  void ShowVoltageRms(const std::string& day, int phase);
  void ShowCurrentRms(const std::string& day, int phase);
  void ShowHarmonicVoltage(const std::string& day, int phase, int index);
  void ShowHarmonicCurrent(const std::string& day, int phase, int index);
  void ShowActivePower(const std::string& day, int phase);
  void ShowReactivePower(const std::string& day, int phase);
  void ShowApparentPower(const std::string& day, int phase);
  void ShowPowerFactor(const std::string& day, int phase);
  void ShowFrequency(const std::string& day);
  void ShowPst(const std::string& day, int phase);
  void ShowPlt(const std::string& day, int phase);
  void ShowVoltageUnbalance(const std::string& day);
  void ShowCurrentUnbalance(const std::string& day);
  void ShowTotalPower(const std::string& day);

  void OnKeyLeft();
  void OnKeyRight();
  void OnKeyUp();
  void OnKeyDown();
  void OnKeyOk();

  CDayStatisticsCtrl& GetChart() { return m_Chart; }
  CShowWave& GetSecondPlot() { return m_SecondPlot; }
  int GetFocusIndex() const { return m_Focus; }
  bool IsFocused(int index) const { return m_Ring[index].focused != 0; }
  bool IsRingEnabled(int index) const { return m_Ring[index].enabled != 0; }
  int GetSeriesCount() const { return m_SeriesCount; }
  int GetPointCount() const { return static_cast<int>(m_Times.size()); }
  // Series `s` of the last view, one value per point.
  std::vector<float> GetSeries(int s) const;
  const std::vector<SYSTEMTIME>& GetTimes() const { return m_Times; }

  bool PreTranslateMessage(gui::Msg& msg) override;

 protected:
  // The window's key messages keep their handlers beside the forwarded keys'.
  using gui::CDialog::OnKeyDown;
  using gui::CDialog::OnKeyUp;
  bool OnInitDialog() override;
  bool OnCommand(int id, int code, gui::CWnd* control) override;
  const gui::CBrush* OnCtlColor(gui::CDC& dc, gui::CWnd* control, gui::CtlColorKind kind) override;
  bool OnEraseBkgnd(gui::CDC& dc) override;
  void OnPaint(gui::CDC& dc) override;
  void OnLButtonUp(gui::Point p) override;
  void OnOK() override {}
  void OnCancel() override {}

 private:
  struct View;
  struct RingEntry {
    int focused = 0;
    int enabled = 1;
    gui::CWnd* control = nullptr;
  };

  void LayoutControls();
  void PaintBackground();
  void Show(const View& view, const std::string& day, int phase, int index);
  void ReadSeries(const std::string& day, const View& view, int phase, int index);
  void ShowTimeRange(const std::string& day);
  void SetTitles(int quantity, int phase);
  void SetScale(float minimum, float maximum, int divisions, int seriesCount);
  void EnableSeriesButtons(unsigned mask);
  void SetPowerCaptions(int quantity);
  void RestoreSeriesCaptions();
  void DrawCurves();
  void ToggleLineMode();
  void StepFocus(int step);
  void MoveFocus(int to);
  gui::CButton* CheckBox(int id) const;
  gui::CWnd* KeyTarget() const;
  void GiveKeysBack();

  CDayStatisticsCtrl m_Chart;
  CShowWave m_SecondPlot;
  CGradientButton m_Back;
  std::vector<SYSTEMTIME> m_Times;
  std::vector<float> m_Values;  // series after series, each as long as m_Times
  int m_SeriesCount = 1;
  bool m_PowerCaptions = false;
  gui::CBitmap m_Background;
  std::unique_ptr<gui::CBrush> m_BackBrushes[7];   // 1353, 1354, then the five check boxes
  std::unique_ptr<gui::CBrush> m_FocusBrushes[5];  // the five check boxes
  gui::WindowHandle m_KeyTarget = 0;
  gui::WindowHandle m_NotifyWnd = 0;
  RingEntry m_Ring[kFocusCount];
  int m_Focus = 0;
  int m_TargetFocus = 0;
  bool m_ClickPending = false;  // OK clicked a control whose command has not come yet
};
