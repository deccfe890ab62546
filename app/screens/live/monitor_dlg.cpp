#include "screens/live/monitor_dlg.h"

#include <algorithm>

#include "foundation/param_mgr.h"
#include "gui/dialog.h"
#include "screens/live/period_frequency.h"
#include "ui/ui_resources.h"
#include "foundation/wire_conn_mgr.h"

namespace {

constexpr float kSqrt3 = 1.7320510f;
constexpr float kVoltageFloor = 100.0f, kCurrentFloor = 3.0f;
constexpr int32_t kHubIds[] = {MSGID_PT, MSGID_CT, MSGID_PTRATIO, MSGID_CTRATIO, MSGID_STANDVOL, MSGID_NOMCUR};

constexpr int kPlotWidth = 525;

void RegisterTemplate() {
  if (gui::FindDialogTemplate(IDD_MONITOR_DLG)) return;
  gui::RegisterDialogTemplate({IDD_MONITOR_DLG,
                               "",
                               gui::WS_CHILD,
                               {0, 0, 262, 240},
                               UI_FONT_SMALL,
                               400,
                               {{IDC_MONITOR_PLOT1, gui::kClassStatic, "Static", 0, {4, 4, 100, 50}},
                                {IDC_MONITOR_PLOT2, gui::kClassStatic, "Static", 0, {4, 79, 100, 133}},
                                {IDC_MONITOR_PLOT3, gui::kClassStatic, "Static", 0, {134, 81, 230, 135}}}});
}

CUnitScale* UnitScale() {
  CParamMgr* store = CParamMgr::GetInstance();
  return store ? store->GetUnitScale() : nullptr;
}

}  // namespace

CMonitorDlg::CMonitorDlg(gui::CWnd* parent) : CBaseDialog(IDD_MONITOR_DLG, parent) { RegisterTemplate(); }

CMonitorDlg::~CMonitorDlg() {
  UnregisterHub();
  if (IsWindow()) DestroyWindow();
}

bool CMonitorDlg::OnInitDialog() {
  CBaseDialog::OnInitDialog();
  SubclassDlgItem(IDC_MONITOR_PLOT1, m_Plot1);
  SubclassDlgItem(IDC_MONITOR_PLOT2, m_Plot2);
  SubclassDlgItem(IDC_MONITOR_PLOT3, m_Plot3);
  return true;
}

void CMonitorDlg::Init(const WaveScreenData* data, const SharedRecord& record) {
  m_Wave = data->wave;
  m_pBufferLock = data->displayLock;
  m_Record = record;
  SetMainWnd(data->mainWnd);
  m_pWiring = CWireConnMgr::GetInstance();
  LoadParameters();
  CMessageHub& hub = CMessageHub::GetInstance();
  for (int32_t id : kHubIds) hub.Register(id, this);
  m_HubRegistered = true;
  ShowAllWaves();
}

void CMonitorDlg::LoadParameters() {
  SYSPARAM sys{};
  if (CParamMgr* store = CParamMgr::GetInstance()) store->GetSysParam(&sys);
  const double values[] = {sys.PT, sys.CT, sys.PtRatio, sys.CtRatio, sys.StandVol, sys.I};
  for (size_t i = 0; i < std::size(kHubIds); ++i) OnValueChanged(kHubIds[i], float(values[i]));
}

void CMonitorDlg::UnregisterHub() {
  if (!m_HubRegistered) return;
  CMessageHub& hub = CMessageHub::GetInstance();
  for (int32_t id : kHubIds) hub.Unregister(id, this);
  m_HubRegistered = false;
}

void CMonitorDlg::OnValueChanged(int32_t id, float value) {
  const int32_t view = m_View.load();
  auto post = [this](int32_t command) { PostMessage(gui::WM_COMMAND, gui::WPARAM(command), 0); };
  switch (id) {
    case MSGID_PT: m_VoltSampleFactor = value * 20.0f / 65536.0f; break;
    case MSGID_CT: m_CurSampleFactor = value * 20.0f / 65536.0f; break;
    case MSGID_PTRATIO:
      m_VoltRatio = value;
      m_VoltRangeBase = m_NominalVolt.load() * value * kSqrt3;
      if (view == kAllView) post(ID_MONITOR_SHOW_ALL);
      if (view == kVoltageView) post(ID_MONITOR_SHOW_VOLTAGES);
      break;
    case MSGID_CTRATIO:
      m_CurRatio = value;
      m_CurRangeBase = m_NominalCur.load() * value * kSqrt3;
      if (view == kAllView) post(ID_MONITOR_SHOW_ALL);
      if (view == kCurrentView) post(ID_MONITOR_SHOW_CURRENTS);
      break;
    case MSGID_STANDVOL:
      m_NominalVolt = value;
      m_VoltRangeBase = value * m_VoltRatio.load() * kSqrt3;
      m_VoltZoom = float(230.0 / double(value));
      if (view == kAllView) post(ID_MONITOR_SHOW_ALL);
      if (view == kVoltageView) post(ID_MONITOR_SHOW_VOLTAGES);
      break;
    case MSGID_NOMCUR:
      m_NominalCur = value;
      m_CurRangeBase = value * m_CurRatio.load() * kSqrt3;
      m_CurZoom = float(5.0 / double(value));
      if (view == kAllView) post(ID_MONITOR_SHOW_ALL);
      if (view == kCurrentView) post(ID_MONITOR_SHOW_CURRENTS);
      break;
    default: break;
  }
}

bool CMonitorDlg::OnCommand(int id, int code, gui::CWnd* control) {
  switch (id) {
    case ID_MONITOR_SHOW_ALL: SetUpView(kAllView); return true;
    case ID_MONITOR_SHOW_VOLTAGES: SetUpView(kVoltageView); return true;
    case ID_MONITOR_SHOW_CURRENTS: SetUpView(kCurrentView); return true;
    default: return CBaseDialog::OnCommand(id, code, control);
  }
}

void CMonitorDlg::ShowAllWaves() {
  CUnitScale* scale = UnitScale();
  const int32_t kiloVolt = scale ? scale->IsKiloVolt() : 0, kiloAmp = scale ? scale->IsKiloAmp() : 0;
  if (m_View != kAllView || kiloVolt != m_VoltKiloSeen || kiloAmp != m_CurKiloSeen) {
    m_VoltKiloSeen = kiloVolt;
    m_CurKiloSeen = kiloAmp;
    m_View = kAllView;
    SetUpView(kAllView);
  }
  RefreshWaves();
}

void CMonitorDlg::ShowVoltageWaves() {
  CUnitScale* scale = UnitScale();
  const int32_t kiloVolt = scale ? scale->IsKiloVolt() : 0;
  if (m_View != kVoltageView || kiloVolt != m_VoltKiloSeen) {
    m_VoltKiloSeen = kiloVolt;
    m_View = kVoltageView;
    SetUpView(kVoltageView);
  }
  RefreshWaves();
}

void CMonitorDlg::ShowCurrentWaves() {
  CUnitScale* scale = UnitScale();
  const int32_t kiloAmp = scale ? scale->IsKiloAmp() : 0;
  if (m_View != kCurrentView || kiloAmp != m_CurKiloSeen) {
    m_CurKiloSeen = kiloAmp;
    m_View = kCurrentView;
    SetUpView(kCurrentView);
  }
  RefreshWaves();
}

float CMonitorDlg::FullScale(float rangeBase, std::atomic<float>& zoom, float divisor, float floor) const {
  // A zoom above 2.0 is cut for good.
  if (zoom.load() > 2.0f) zoom = 2.0f;
  return std::max(rangeBase * zoom.load() * 1.5f / divisor, floor);
}

void CMonitorDlg::SetUpPlot(CSinWaveCtrl& plot, const PlotSetup& setup, float fullScale, const char* unit,
                            float divisor, int32_t severalCurves) {
  plot.SetColumns(4);
  plot.ShowTitle(0);
  plot.SetTitle(setup.title);
  plot.ShowScaleLabel(0);
  plot.SetScale(fullScale, setup.step);
  plot.ShowFrequency(setup.frequency ? 1 : 0);
  plot.SetUnit(unit);
  plot.SetValueDivisor(divisor);
  plot.MoveWindow(setup.rect, true);
  if (severalCurves) plot.SetMultiCurve(1);
  plot.Redraw();
  if (!severalCurves) plot.SetMultiCurve(0);
}

void CMonitorDlg::SetUpView(View view) {
  CUnitScale* scale = UnitScale();
  const bool kiloVolt = scale && scale->IsKiloVolt(), kiloAmp = scale && scale->IsKiloAmp();
  const char* voltUnit = kiloVolt ? "KV" : "V";
  const char* curUnit = kiloAmp ? "KA" : "A";
  const float voltDivisor = scale ? scale->GetVoltDivisor() : 1.0f;
  const float curDivisor = scale ? scale->GetCurDivisor() : 1.0f;
  if (view == kAllView) {
    SetUpPlot(m_Plot1, {{0, 0, kPlotWidth, 240}, "V", 50, true},
              FullScale(m_VoltRangeBase, m_VoltZoom, voltDivisor, 0.0f), voltUnit, voltDivisor, 1);
    SetUpPlot(m_Plot2, {{0, 240, kPlotWidth, 480}, "I", 5, false},
              FullScale(m_CurRangeBase, m_CurZoom, curDivisor, 0.0f), curUnit, curDivisor, 1);
    m_Plot3.ShowWindow(false);
    return;
  }
  const bool voltages = view == kVoltageView;
  const float fullScale = voltages ? FullScale(m_VoltRangeBase, m_VoltZoom, voltDivisor, kVoltageFloor)
                                   : FullScale(m_CurRangeBase, m_CurZoom, curDivisor, kCurrentFloor);
  const char* titles[2][3] = {{"Ia", "Ib", "Ic"}, {"Va", "Vb", "Vc"}};
  for (int i = 0; i < 3; ++i)
    SetUpPlot(*m_Plots[size_t(i)],
              {{0, 160 * i, kPlotWidth, 160 * (i + 1)}, titles[voltages][i], voltages ? 50 : 5, i == 0}, fullScale,
              voltages ? voltUnit : curUnit, voltages ? voltDivisor : curDivisor, 0);
  m_Plot3.ShowWindow(true);
}

void CMonitorDlg::OnWaveUpdate() {
  if (++m_WaveCount < kWavesPerRefresh) return;
  m_WaveCount = 0;
  m_Frequency = FrequencyFromPeriodCounter(CopyPeriodCounter(m_Wave));
  RefreshWaves();
}

void CMonitorDlg::RefreshWaves() {
  if (!IsWindowVisible()) return;
  CUnitScale* scale = UnitScale();
  const float voltDivisor = scale ? scale->GetVoltDivisor() : 1.0f;
  const float curDivisor = scale ? scale->GetCurDivisor() : 1.0f;
  const uint32_t words[] = {mr::kVoltRms, mr::kVoltRms + 1, mr::kVoltRms + 2,
                            mr::kCurRms,  mr::kCurRms + 1,  mr::kCurRms + 2};
  float rms[6];
  CopyRecordFloats(m_Record, words, rms);
  for (int i = 0; i < 3; ++i) {
    m_VoltValues[size_t(i)] = rms[i] / voltDivisor;
    m_CurValues[size_t(i)] = rms[3 + i] / curDivisor;
  }
  const View view = GetView();
  if (view == kNoView) return;
  CopyWave(m_Wave, m_WaveCopy.get());
  if (view == kAllView) {
    ShowAll(*m_WaveCopy);
  } else if (view == kVoltageView) {
    ConvertVoltages(*m_WaveCopy);
    ShowPhases(m_VoltValues, 2);
  } else {
    ConvertCurrents(*m_WaveCopy);
    ShowPhases(m_CurValues, 3);
  }
}

void CMonitorDlg::ConvertVoltages(const WaveBlock& wave) {
  const float factor = m_VoltSampleFactor.load(), ratio = m_VoltRatio.load();
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < kWaveSamples; ++j)
      m_Samples[size_t(k * kWaveSamples + j)] =
          float(wave.samples[k][j] - wave.samples[kWaveVoltage4][j]) * factor * ratio;
  if (m_pWiring && m_pWiring->IsLineVoltMode()) m_pWiring->PhaseToLineVolt(m_Samples.data(), int(m_Samples.size()));
}

void CMonitorDlg::ConvertCurrents(const WaveBlock& wave) {
  const float factor = m_CurSampleFactor.load(), ratio = m_CurRatio.load();
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < kWaveSamples; ++j)
      m_Samples[size_t(k * kWaveSamples + j)] = float(wave.samples[3 + k][j]) * factor * ratio;
}

void CMonitorDlg::ShowPhases(const std::array<float, 3>& values, int32_t decimals) {
  for (CSinWaveCtrl* plot : m_Plots) plot->ClearWave();
  const float nominal = m_NominalVolt.load() * m_VoltRatio.load();
  for (CSinWaveCtrl* plot : m_Plots) plot->SetNominal(nominal);
  m_Plot1.SetFrequency(m_Frequency);
  const bool present[3] = {true, m_pWiring && m_pWiring->HasVoltageL2(), m_pWiring && m_pWiring->HasVoltageL3()};
  for (int i = 0; i < 3; ++i)
    if (present[i])
      m_Plots[size_t(i)]->DrawWave(&m_Samples[size_t(i * kWaveSamples)], kWaveSamples, values[size_t(i)], i + 1,
                                   decimals);
  for (CSinWaveCtrl* plot : m_Plots) plot->ShowWave();
}

void CMonitorDlg::ShowAll(const WaveBlock& wave) {
  ConvertVoltages(wave);
  m_Plot1.ClearWave();
  m_Plot1.SetFrequency(m_Frequency);
  DrawCurves(m_Plot1, m_VoltValues, 2);
  m_Plot1.ShowWave();
  ConvertCurrents(wave);
  m_Plot2.ClearWave();
  DrawCurves(m_Plot2, m_CurValues, 3);
  m_Plot2.ShowWave();
}

void CMonitorDlg::DrawCurves(CSinWaveCtrl& plot, const std::array<float, 3>& values, int32_t decimals) {
  const bool present[3] = {true, m_pWiring && m_pWiring->HasVoltageL2(), m_pWiring && m_pWiring->HasVoltageL3()};
  for (int i = 0; i < 3; ++i)
    if (present[i])
      plot.DrawWave(&m_Samples[size_t(i * kWaveSamples)], kWaveSamples, values[size_t(i)], i + 1, decimals);
}

bool CMonitorDlg::OnEraseBkgnd(gui::CDC& dc) {
  CBaseDialog::OnEraseBkgnd(dc);
  return true;
}

const gui::CBrush* CMonitorDlg::OnCtlColor(gui::CDC& dc, gui::CWnd* control, gui::CtlColorKind kind) {
  const gui::CBrush* brush = CBaseDialog::OnCtlColor(dc, control, kind);
  dc.SetBkMode(gui::BkMode::Transparent);
  return brush;
}

void CMonitorDlg::OnLButtonUp(gui::Point p) {
  CBaseDialog::OnLButtonUp(p);
  // The keys keep reaching the main window.
  if (gui::CWnd* main = gui::CWnd::FromHandle(GetMainWnd())) main->SetActiveWindow();
}

void CMonitorDlg::OnDestroy() {
  // The hub outlives the page: no call may reach it once it is gone.
  UnregisterHub();
  CBaseDialog::OnDestroy();
}
