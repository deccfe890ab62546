// A daily SOE file of any bytes: its header, its count, the tail, all of it and one by one, each
// record formatted as the event list shows it.
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/module_paths.h"
#include "fuzz_input.h"
#include "recording/soe_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = [] {
    kxfuzz::Quiet();
    setenv("KX_DEVICE_DIR", kxfuzz::Folder().c_str(), 1);
    const std::string path = GetStorageCardPath() + "export/SOE/";
    std::filesystem::create_directories(path);
    return path;
  }();
  kxfuzz::WriteFile("day.soe", {reinterpret_cast<const char*>(data), size});
  std::filesystem::rename(kxfuzz::Folder() + "day.soe", folder + "20261217.soe");
  const std::string name = "20261217.soe";
  SOEDATA file;
  if (file.Open(name)) file.ReadBasicInfo();
  const int count = file.GetRecordCount(name);
  if (count <= 0) return 0;
  std::vector<SoeRecord> records(static_cast<size_t>(count));
  for (int n : {1, count / 2 + 1, count}) {
    const int read = file.ReadLast(name, n, records.data());
    if (read > 0) FormatSoeText(records[static_cast<size_t>(read - 1)]);
  }
  file.ReadAll(name, records.data());
  SoeRecord record;
  for (int r = file.ReadFirst(name, &record); r > 0; r = file.ReadNext(&record)) {
    FormatSoeText(record);
    GetPhaseLabel(record);
  }
  return 0;
}
