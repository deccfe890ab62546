// The live waveform page's refresh: 25 waveform notices, the 25th recomputing the frequency and
// redrawing both plots, in the all view and the voltage view, shown and hidden.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "foundation/lock.h"
#include "foundation/wire_conn_mgr.h"
#include "gui/desktop.h"
#include "screens/live/monitor_dlg.h"
#include "records/measure_record.h"
#include "shipped_config.h"

namespace {

class WavePageBench {
 public:
  WavePageBench() {
    gui::CDesktop::Start(std::make_unique<gui::CHeadlessBackend>(), &m_Clock);
    m_Main.CreateWindow(nullptr, {0, 0, 640, 480}, gui::WS_VISIBLE, 0);
    CWireConnMgr::GetInstance()->InitMode(4, 1);
    // 50 Hz sines of a few thousand counts on every channel, 120° apart by phase.
    for (int c = 0; c < kLiveWaveChannels; ++c)
      for (int n = 0; n < kWaveSamples; ++n)
        m_Wave->samples[c][n] =
            int16_t(std::lround(8000.0 * std::sin(2.0 * M_PI * (50.0 * n / 25600.0 - (c % 3) / 3.0))));
    m_Wave->periodCounter = 1'599'999;
    m_Page.Create(false);
    m_Page.MoveWindow({0, 0, 525, 480});
    WaveScreenData data;
    data.wave = {reinterpret_cast<const uint8_t*>(m_Wave.get()), &m_WaveLock};
    data.displayLock = &m_DisplayLock;
    data.mainWnd = m_Main.GetHandle();
    m_Page.Init(&data, {m_Record.get(), &m_RecordLock});
  }
  ~WavePageBench() {
    m_Page.DestroyWindow();
    m_Main.DestroyWindow();
    CWireConnMgr::GetInstance()->Reset();
    gui::CDesktop::Stop();
  }
  void Refresh() {
    for (int i = 0; i < CMonitorDlg::kWavesPerRefresh; ++i) m_Page.PostWaveUpdate();
    gui::CDesktop::Get()->PumpPending();
  }
  CMonitorDlg& GetPage() { return m_Page; }

 private:
  ShippedConfig m_Config;
  gui::CTestClock m_Clock;
  std::unique_ptr<WaveBlock> m_Wave = std::make_unique<WaveBlock>();
  std::unique_ptr<MeasureRecord> m_Record = std::make_unique<MeasureRecord>();
  CLock m_WaveLock, m_RecordLock, m_DisplayLock;
  gui::CWnd m_Main;
  CMonitorDlg m_Page;
};

void BM_MonitorRefresh(benchmark::State& state) {
  WavePageBench bench;
  if (state.range(0) == 1) bench.GetPage().ShowAllWaves();
  else bench.GetPage().ShowVoltageWaves();
  bench.GetPage().ShowWindow(state.range(1) != 0);
  bench.Refresh();
  for (auto _ : state) bench.Refresh();
}
// view (1 all, 0 voltage), shown
BENCHMARK(BM_MonitorRefresh)->Args({1, 1})->Args({0, 1})->Args({1, 0})->Unit(benchmark::kMicrosecond);

}  // namespace
