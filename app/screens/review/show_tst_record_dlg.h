// Recorded waveform viewer: one recorded event of a record buffer in three stacked plots (L1, L2,
// L3), as one-cycle r.m.s. values stepping by half a cycle or as the raw waveform, of the voltage
// or the current channels, with the largest, smallest and mean value in each plot's title and
// the event's trigger time and duration below. Records are taken as 50 Hz with 128 samples per
// cycle. A child window of the transient alarm list, which fills the buffer.
#pragma once
#include <memory>

#include "ui/base_dialog.h"
#include "ui/bitmap_push_button.h"
#include "screens/live/show_wave.h"

class CWaveDataBuffer;

constexpr int IDD_SHOW_TST_RECORD_DLG = 228;
constexpr int IDC_RECORD_PLOT_L1 = 1337;
constexpr int IDC_RECORD_PLOT_L2 = 1357;
constexpr int IDC_RECORD_PLOT_L3 = 1358;
constexpr int IDC_RECORD_TRIGGER_LABEL = 1355;
constexpr int IDC_RECORD_TRIGGER_VALUE = 1353;
constexpr int IDC_RECORD_DURATION_LABEL = 1356;
constexpr int IDC_RECORD_DURATION_VALUE = 1354;
constexpr int IDC_RECORD_RMS = 1022;
constexpr int IDC_RECORD_WAVE = 1023;
constexpr int IDC_RECORD_VOLTAGE = 1024;
constexpr int IDC_RECORD_CURRENT = 1025;

class CShowTstRecordDlg : public CBaseDialog {
 public:
  explicit CShowTstRecordDlg(gui::CWnd* parent);
  ~CShowTstRecordDlg() override;

  // Main window for unhandled keys, then the layout and the key focus.
  void Init(gui::WindowHandle mainWnd);
  // Draws `buffer` in the current mode and quantity; the first buffer shown is kept for the
  // redraws of the buttons.
  void ShowRecord(CWaveDataBuffer* buffer);

  void OnKeyLeft() override;
  void OnKeyRight() override;
  void OnKeyOk() override;

  // R.m.s. of `windows` windows of `length` samples, `step` apart, into `dst`; 0 (nothing
  // written) when they do not fit `count` samples.
  static int ComputeWindowRms(const float* src, float* dst, int count, int windows, int length, int step);
  // Largest, smallest and mean of `count` values; 0 (outputs untouched) when count < 1.
  static int GetMaxMinMean(const float* values, int count, float* largest, float* smallest, float* mean);

  CShowWave& GetPlot(int phase) { return m_Plots[phase]; }
  CBitmapPushButton& GetButton(int index) { return m_Buttons[index]; }
  int GetFocusIndex() const { return m_FocusIndex; }
  bool IsRmsMode() const { return m_RmsMode != 0; }
  bool IsVoltage() const { return m_Voltage != 0; }

 protected:
  bool OnInitDialog() override;
  bool OnCommand(int id, int code, gui::CWnd* control) override;
  const gui::CBrush* OnCtlColor(gui::CDC& dc, gui::CWnd* control, gui::CtlColorKind kind) override;
  bool OnEraseBkgnd(gui::CDC& dc) override;
  void OnPaint(gui::CDC&) override {}
  void OnDestroy() override;

 private:
  struct FocusEntry {
    int focused = 0;
    CBitmapPushButton* button = nullptr;
  };

  void LayoutControls();
  void InitKeyFocus();
  void MoveKeyFocus();
  void SyncChecksToFocus();
  void SelectMode(int rms);
  void SelectQuantity(int voltage);
  void DrawRms(float* const* channels, int samples, float* largest, float* smallest, float* mean);
  void DrawWaveform(float* const* channels, int samples, float* largest, float* smallest, float* mean);

  int m_RmsMode = 1;
  int m_Voltage = 1;
  CWaveDataBuffer* m_pBuffer = nullptr;
  int m_FirstRecord = 1;
  CShowWave m_Plots[3];
  CBitmapPushButton m_Buttons[4];  // r.m.s., waveform, voltage, current
  FocusEntry m_Focus[4];
  int m_FocusIndex = 0;
  int m_PrevFocusIndex = 0;
  std::unique_ptr<gui::CBrush> m_BackBrush;
  std::unique_ptr<gui::CBrush> m_ButtonBrushes[4];
};
