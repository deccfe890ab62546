// One refresh (a 0x8002 notice handled) of the basic values, fluctuation and flicker, unbalance
// and power pages on the headless desktop, shown and hidden, with full histories.
#include <benchmark/benchmark.h>

#include <memory>
#include <type_traits>
#include <vector>

#include "screens/live/fluct_flick.h"
#include "foundation/lock.h"
#include "foundation/wire_conn_mgr.h"
#include "gui/desktop.h"
#include "screens/live/power_and_energe_dlg.h"
#include "screens/live/real_first_dlg.h"
#include "records/measure_record.h"
#include "shipped_config.h"
#include "screens/live/unbalence_dlg.h"

namespace {

// A desktop with a main window and one page created and initialised as the data center does.
template <class Page>
class PageBench {
 public:
  PageBench() {
    gui::CDesktop::Start(std::make_unique<gui::CHeadlessBackend>(), &m_Clock);
    m_Main.CreateWindow(nullptr, {0, 0, 640, 480}, gui::WS_VISIBLE, 0);
    CWireConnMgr::GetInstance()->InitMode(4, 1);
    m_Page.Create(false);
    m_Page.MoveWindow({0, 0, 525, 480});
    ValueScreenData data;
    data.record = {m_Record.get(), &m_RecordLock};
    data.mainWnd = m_Main.GetHandle();
    if constexpr (std::is_same_v<Page, CRealFirstDlg>) m_Page.Init(&data, {m_Wave.data(), &m_WaveLock});
    else m_Page.Init(&data);
    m_Record->words[mr::kPstValid] = 1;
    m_Record->words[mr::kPltValid] = 1;
    for (uint32_t w = mr::kVoltZeroSeq; w <= mr::PowerFactor(3); ++w) m_Record->SetFloat(w, 1234.5f);
    for (uint32_t w = mr::kVoltFluct; w < mr::kPlt + 3; ++w) m_Record->SetFloat(w, 1.25f);
    for (uint32_t p = 0; p < 3; ++p) {
      m_Record->SetFloat(mr::kVoltRms + p, 230.0f);
      m_Record->SetFloat(mr::kCurRms + p, 5.0f);
    }
  }
  ~PageBench() {
    m_Page.DestroyWindow();
    m_Main.DestroyWindow();
    CWireConnMgr::GetInstance()->Reset();
    gui::CDesktop::Stop();
  }
  void Refresh() {
    m_Page.PostDataUpdate();
    gui::CDesktop::Get()->PumpPending();
  }
  Page& GetPage() { return m_Page; }

 private:
  ShippedConfig m_Config;
  gui::CTestClock m_Clock;
  std::unique_ptr<MeasureRecord> m_Record = std::make_unique<MeasureRecord>();
  CLock m_RecordLock;
  std::vector<uint8_t> m_Wave = std::vector<uint8_t>(kWaveBufferBytes);
  CLock m_WaveLock;
  gui::CWnd m_Main;
  Page m_Page;
};

template <class Page>
void RunRefreshes(benchmark::State& state, PageBench<Page>& bench) {
  for (int i = 0; i < 250; ++i) bench.Refresh();  // full histories
  for (auto _ : state) bench.Refresh();
}

void BM_RealFirstRefresh(benchmark::State& state) {
  PageBench<CRealFirstDlg> bench;
  bench.GetPage().ShowWindow(state.range(0) != 0);
  RunRefreshes(state, bench);
}
// shown
BENCHMARK(BM_RealFirstRefresh)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_FluctFlickRefresh(benchmark::State& state) {
  PageBench<CFluctFlick> bench;
  if (state.range(0) == 1) bench.GetPage().ShowFlickerView();
  bench.GetPage().ShowWindow(state.range(1) != 0);
  RunRefreshes(state, bench);
}
// view (0 fluctuation, 1 flicker), shown
BENCHMARK(BM_FluctFlickRefresh)->Args({0, 1})->Args({1, 1})->Args({0, 0})->Unit(benchmark::kMicrosecond);

void BM_UnbalanceRefresh(benchmark::State& state) {
  PageBench<CUnbalenceDlg> bench;
  bench.GetPage().ShowValueView(int(state.range(0)));
  bench.GetPage().ShowWindow(state.range(1) != 0);
  RunRefreshes(state, bench);
}
// view (1 values, 0 charts), shown
BENCHMARK(BM_UnbalanceRefresh)->Args({1, 1})->Args({0, 1})->Args({0, 0})->Unit(benchmark::kMicrosecond);

void BM_PowerRefresh(benchmark::State& state) {
  PageBench<CPowerAndEnergeDlg> bench;
  bench.GetPage().ShowWindow(state.range(0) != 0);
  RunRefreshes(state, bench);
}
// shown
BENCHMARK(BM_PowerRefresh)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
