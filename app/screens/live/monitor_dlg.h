// The live waveform page: the voltage and current waveforms of L1-L3 with their r.m.s. values
// and the frequency, in three views: all (voltages and currents in two plots), voltages and
// currents (one plot per phase). It redraws once per 25 waveform notices (about once a second)
// and follows the transformer ratios and nominal values through the message hub.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "ui/base_dialog.h"
#include "foundation/message_hub.h"
#include "screens/live/screen_data.h"
#include "screens/live/sin_wave_ctrl.h"

class CWireConnMgr;

constexpr int IDD_MONITOR_DLG = 132;
constexpr int IDC_MONITOR_PLOT1 = 1018;
constexpr int IDC_MONITOR_PLOT2 = 1390;
constexpr int IDC_MONITOR_PLOT3 = 1391;
// Commands the page posts to itself when a ratio or nominal value changes the open view.
constexpr int ID_MONITOR_SHOW_ALL = 1026;
constexpr int ID_MONITOR_SHOW_VOLTAGES = 1027;
constexpr int ID_MONITOR_SHOW_CURRENTS = 1028;

class CMonitorDlg : public CBaseDialog, public CMessageListener {
 public:
  enum View : int32_t { kNoView = 0, kAllView = 1, kVoltageView = 2, kCurrentView = 3 };
  static constexpr int kWavesPerRefresh = 25;

  explicit CMonitorDlg(gui::CWnd* parent = nullptr);
  ~CMonitorDlg() override;

  // Keeps the waveform buffer and the record, loads the parameters, registers with the hub and
  // sets up the all view (still hidden).
  void Init(const WaveScreenData* data, const SharedRecord& record);
  void ShowAllWaves();
  void ShowVoltageWaves();
  void ShowCurrentWaves();
  // Any thread: stores the value and at most posts a view set-up command to the page.
  void OnValueChanged(int32_t id, float value) override;
  void OnWaveUpdate() override;

  View GetView() const { return View(m_View.load()); }
  float GetFrequency() const { return m_Frequency; }
  CSinWaveCtrl& GetPlot(int index) { return *m_Plots[size_t(index)]; }

 protected:
  bool OnInitDialog() override;
  bool OnCommand(int id, int code, gui::CWnd* control) override;
  bool OnEraseBkgnd(gui::CDC& dc) override;
  const gui::CBrush* OnCtlColor(gui::CDC& dc, gui::CWnd* control, gui::CtlColorKind kind) override;
  void OnLButtonUp(gui::Point p) override;
  void OnDestroy() override;

 private:
  // One plot's look in a view.
  struct PlotSetup {
    gui::Rect rect;
    const char* title;
    int32_t step;
    bool frequency;
  };
  void LoadParameters();
  void UnregisterHub();
  void SetUpView(View view);
  void SetUpPlot(CSinWaveCtrl& plot, const PlotSetup& setup, float fullScale, const char* unit, float divisor,
                 int32_t severalCurves);
  float FullScale(float rangeBase, std::atomic<float>& zoom, float divisor, float floor) const;
  void RefreshWaves();
  void ConvertVoltages(const WaveBlock& wave);
  void ConvertCurrents(const WaveBlock& wave);
  void ShowPhases(const std::array<float, 3>& values, int32_t decimals);
  void ShowAll(const WaveBlock& wave);
  // The curves of phases 1-3 (2 and 3 when the wiring measures them) on one plot.
  void DrawCurves(CSinWaveCtrl& plot, const std::array<float, 3>& values, int32_t decimals);

  SharedWave m_Wave;
  float m_Frequency = 0.0f;
  std::array<float, 3 * kWaveSamples> m_Samples{};
  CLock* m_pBufferLock = nullptr;  // handed over with the buffer; not taken
  SharedRecord m_Record;
  std::array<float, 3> m_VoltValues{};
  std::array<float, 3> m_CurValues{};
  CSinWaveCtrl m_Plot1, m_Plot2, m_Plot3;
  int32_t m_CurKiloSeen = 0;
  int32_t m_VoltKiloSeen = 0;
  std::atomic<float> m_VoltSampleFactor{0.0f};
  std::atomic<float> m_CurSampleFactor{0.0f};
  std::atomic<float> m_NominalVolt{0.0f};
  std::atomic<float> m_NominalCur{0.0f};
  std::atomic<float> m_VoltRatio{0.0f};
  std::atomic<float> m_CurRatio{0.0f};
  std::atomic<float> m_VoltRangeBase{0.0f};
  std::atomic<float> m_CurRangeBase{0.0f};
  std::atomic<float> m_VoltZoom{0.0f};
  std::atomic<float> m_CurZoom{0.0f};
  std::atomic<int32_t> m_View{kNoView};
  CWireConnMgr* m_pWiring = nullptr;
  int m_WaveCount = 0;
  bool m_HubRegistered = false;
  std::array<CSinWaveCtrl*, 3> m_Plots{&m_Plot1, &m_Plot2, &m_Plot3};
  std::unique_ptr<WaveBlock> m_WaveCopy = std::make_unique<WaveBlock>();
};
