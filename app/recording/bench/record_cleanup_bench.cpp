// One clean-up pass over a card of three years of records (a daily SOE file, statistics file and
// PQDIF day folder each), the space low for the first `deleted` of them (the newest day stays):
// the listing, the order and the deletions. And one pass over a 20 MiB card (card_capacity) that
// holds eight old days of 3 MiB, through the card's own space query. The records deleted are laid
// out again between the passes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "recording/record_cleanup.h"
#include "temp_device_dir.h"

namespace {

constexpr int kDays = 3 * 365;

// Space is low for the first g_LowQueries queries: a pass asks once before each deletion.
std::atomic<int> g_LowQueries{0};
bool CountingQuery(const std::string&, ce::DiskSpace* space) {
  space->freeBytesAvailable = g_LowQueries.fetch_sub(1) > 0 ? 0 : kMinRecordFreeSpace;
  return true;
}

class BenchCleaner : public CRecordCleaner {
 public:
  using CRecordCleaner::Clean;
};

// The records of the day `day` days after 2023-01-01, in the order a pass deletes them.
std::vector<std::string> DayRecords(const std::string& exportDir, int day) {
  char name[16];
  std::snprintf(name, sizeof name, "%04d%02d%02d", 2023 + day / 365, 1 + day % 365 / 31, 1 + day % 365 % 31);
  const std::string stem = name;
  return {exportDir + "SOE/" + stem + ".soe", exportDir + "Statistics/" + stem + "/" + stem + "T000000.pqd",
          exportDir + "Statistics/" + stem + ".pqs"};
}

// The files, each of `bytes` (sparse: the card counts their length).
void LayOut(const std::vector<std::string>& files, uint64_t bytes = 6) {
  for (const std::string& file : files) {
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    std::ofstream(file).close();
    std::filesystem::resize_file(file, bytes);
  }
}

void BM_CleanupPass(benchmark::State& state) {
  TempDeviceDir device;
  const std::string exportDir = device.StorageCard() + "export/";
  std::vector<std::string> records;
  for (int day = 0; day < kDays; ++day)
    for (const std::string& file : DayRecords(exportDir, day)) records.push_back(file);
  LayOut(records);
  const int deleted = static_cast<int>(std::min<int64_t>(state.range(0), static_cast<int64_t>(records.size() - 3)));
  SetDiskFreeSpaceQuery(CountingQuery);
  BenchCleaner cleaner;
  for (auto _ : state) {
    g_LowQueries = deleted;
    cleaner.Clean();
    state.PauseTiming();
    LayOut(std::vector<std::string>(records.begin(), records.begin() + deleted));
    state.ResumeTiming();
  }
  SetDiskFreeSpaceQuery(nullptr);
  state.counters["records"] = static_cast<double>(records.size());
  state.counters["kept"] = static_cast<double>(records.size() - static_cast<size_t>(deleted));
}
BENCHMARK(BM_CleanupPass)->Arg(0)->Arg(3)->Arg(300)->Arg(3 * kDays)->Unit(benchmark::kMillisecond);

size_t Existing(const std::vector<std::string>& files) {
  return static_cast<size_t>(
      std::count_if(files.begin(), files.end(), [](const std::string& f) { return std::filesystem::exists(f); }));
}

void BM_SmallCardPass(benchmark::State& state) {
  constexpr uint64_t kMiB = 1048576;
  TempDeviceDir device;
  const std::string exportDir = device.StorageCard() + "export/";
  std::ofstream(device.Path() + "card_capacity") << 20 * kMiB;
  std::vector<std::string> small, large;  // of the eight old days: 256 KiB each, 2.5 MiB each
  for (int day = 0; day < 8; ++day) {
    const std::vector<std::string> files = DayRecords(exportDir, day);
    small.insert(small.end(), files.begin(), files.begin() + 2);
    large.push_back(files[2]);
  }
  LayOut({DayRecords(exportDir, 8)[1]}, kMiB);  // the newest day's PQDIF folder
  size_t kept = 0;
  for (auto _ : state) {
    state.PauseTiming();
    LayOut(small, kMiB / 4);
    LayOut(large, 5 * kMiB / 2);
    state.ResumeTiming();
    BenchCleaner().Clean();
    state.PauseTiming();
    kept = Existing(small) + Existing(large);
    state.ResumeTiming();
  }
  state.counters["records"] = static_cast<double>(small.size() + large.size() + 1);
  state.counters["kept"] = static_cast<double>(kept + 1);
}
BENCHMARK(BM_SmallCardPass)->Unit(benchmark::kMillisecond);

}  // namespace
