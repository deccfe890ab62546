// A daily statistics file of any bytes: its header checked, its records read one by one, by
// number and in parts.
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "foundation/module_paths.h"
#include "fuzz_input.h"
#include "recording/statistics_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = [] {
    setenv("KX_DEVICE_DIR", kxfuzz::Folder().c_str(), 1);
    const std::string path = GetStorageCardPath() + "export/Statistics/";
    std::filesystem::create_directories(path);
    return path;
  }();
  kxfuzz::WriteFile("day.pqs", {reinterpret_cast<const char*>(data), size});
  std::filesystem::rename(kxfuzz::Folder() + "day.pqs", folder + "20261217.pqs");
  StatisTicsData file(0);
  SYSTEMTIME time{};
  CStatisticsRecord record;
  if (file.ReadFirst("20261217", &time, &record) < 0) return 0;
  const int count = file.GetRecordCount() + 1;
  file.ReadAt("20261217", count - 1, &time, &record);
  uint8_t part[64];
  if (file.ReadNBytes("20261217", 100, sizeof part, &time, part) < 0) return 0;
  for (int n = 1; n < count; ++n)
    if (file.ReadNextNBytes(0, sizeof part, &time, part) < 0) break;
  return 0;
}
