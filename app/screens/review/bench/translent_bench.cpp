// Listing a day of 100,000 SOE records on the event list: the reload, the list thread's count
// and tail read under the SOE files' lock, and the rows on show drawn once.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "gui/desktop.h"
#include "recording/soe_data.h"
#include "temp_device_dir.h"
#include "screens/review/translent_dlg.h"

namespace {

void WriteLargeDay() {
  SOEDATA writer;
  SoeRecord r;
  for (int i = 0; i < 100000; ++i) {
    r.time.wHour = static_cast<uint16_t>(i / 3600 % 24);
    r.time.wMinute = static_cast<uint16_t>(i / 60 % 60);
    r.time.wSecond = static_cast<uint16_t>(i % 60);
    r.type = 1 + i % 20;
    r.begin = i % 2;
    r.phase = i % 3;
    r.value = 0.5f * static_cast<float>(i % 1000);
    writer.Write("20240304.soe", &r);
  }
}

void BM_ListDayOf100000Records(benchmark::State& state) {
  TempDeviceDir device;
  device.StorageCard();
  setenv("KX_PROGRAM_DIR", KX_BENCH_PROGRAM_DIR, 1);
  WriteLargeDay();
  gui::CTestClock clock;
  gui::CDesktop::Start(std::make_unique<gui::CHeadlessBackend>(), &clock);
  gui::CDesktop& desk = *gui::CDesktop::Get();
  {
    CTranslentDlg page;
    page.Create(false);
    page.MoveWindow({0, 0, 525, 480});
    page.ShowWindow(true);
    page.Init(0);
    for (auto _ : state) {
      page.OnBtnUpdate();
      desk.AnswerSendsUntil([&] { return page.IsListingSettled(); });
      desk.PumpPending();
    }
    if (page.GetList().GetItemCount() != kMaxSoeRows) state.SkipWithError("the day was not listed");
    page.DestroyWindow();
  }
  gui::CDesktop::Stop();
}
BENCHMARK(BM_ListDayOf100000Records)->Unit(benchmark::kMillisecond);

}  // namespace
