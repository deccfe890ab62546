// The review lists' costs: the transient alarm list entered over 1001 sets until its loader has
// shown the rows, and the file manager opening a folder of 10,000 files from the top level and
// returning.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "screens/review/file_manager_dlg.h"
#include "gui/desktop.h"
#include "gui/listview.h"
#include "screens/review/over_alam_dlg.h"
#include "temp_device_dir.h"

namespace {

// A headless desktop over a device folder whose registry names the storage card; the pictures
// come from the build's program directory.
struct ReviewBench {
  ReviewBench() {
    setenv("KX_PROGRAM_DIR", KX_BENCH_PROGRAM_DIR, 0);
    std::ofstream(device.Path() + "registry.ini")
        << "[System\\StorageManager\\Profiles\\SDMemory]\nFolder=sz:Storage Card\n";
    gui::CDesktop::Start(std::make_unique<gui::CHeadlessBackend>(), &clock);
  }
  ~ReviewBench() { gui::CDesktop::Stop(); }
  // `count` empty files named by `name(i)` in the card's `folder`.
  template <class Name>
  void Files(const std::string& folder, int count, Name name) {
    const std::string path = device.StorageCard() + folder;
    std::filesystem::create_directories(path);
    for (int i = 0; i < count; ++i) std::ofstream(path + name(i));
  }
  TempDeviceDir device;
  gui::CTestClock clock;
};

void BM_AlarmListScanOf1001Sets(benchmark::State& state) {
  ReviewBench bench;
  bench.Files("export/COMTRADE/", 1001,
              [](int i) { return "IED_LD_" + std::to_string(i) + "_20240501_120000_000.DAT"; });
  auto page = std::make_unique<COverAlamDlg>();
  page->Create(true);
  page->MoveWindow({0, 0, 525, 480});
  page->Init(page->GetHandle());
  gui::CWnd* counter = page->GetDlgItem(IDC_ALARM_COUNT_LABEL);
  for (auto _ : state) {
    counter->SetWindowText("");
    page->OnSetKeyFocus();
    // Shown when the count is set; the loader is idle again once its send has returned.
    gui::CDesktop::Get()->AnswerSendsUntil([&] { return !counter->GetWindowText().empty() && !page->IsLoaderBusy(); });
  }
  state.counters["rows"] = page->GetShownCount();
  page->DestroyWindow();
}
BENCHMARK(BM_AlarmListScanOf1001Sets)->Unit(benchmark::kMillisecond);

void BM_FileManagerListingOf10000Files(benchmark::State& state) {
  ReviewBench bench;
  bench.Files("export/SOE/", 10000, [](int i) { return std::to_string(20000000 + i) + ".soe"; });
  auto page = std::make_unique<CFileManagerDlg>();
  page->Create(true);
  page->MoveWindow({0, 0, 525, 480});
  page->Init(page->GetHandle());
  CFileListCtrl& list = page->GetList();
  constexpr uint32_t kSelected = gui::LVIS_SELECTED | gui::LVIS_FOCUSED;
  for (auto _ : state) {
    list.SetItemState(2, kSelected, kSelected);  // the SOE folder
    page->OnKeyOk();
    list.SetItemState(0, kSelected, kSelected);  // ".."
    page->OnKeyOk();
  }
  page->DestroyWindow();
}
BENCHMARK(BM_FileManagerListingOf10000Files)->Unit(benchmark::kMillisecond);

}  // namespace
