// An event data file of any bytes: its monitor name, its count, every record by index and in
// order, records skipped.
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "foundation/module_paths.h"
#include "fuzz_input.h"
#include "recording/event_data_file.h"

namespace {

void Free(EventDataRecord& record) {
  CEventDataFile::FreeRecord(record.block1);
  CEventDataFile::FreeRecord(record.block2);
  record.block1 = record.block2 = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = [] {
    kxfuzz::Quiet();
    setenv("KX_DEVICE_DIR", kxfuzz::Folder().c_str(), 1);
    const std::string path = GetStorageCardPath() + "export/EventData/";
    std::filesystem::create_directories(path);
    return path;
  }();
  kxfuzz::WriteFile("day", {reinterpret_cast<const char*>(data), size});
  std::filesystem::rename(kxfuzz::Folder() + "day", folder + "20261217");
  const char* name = "20261217";
  CEventDataFile file;
  const int count = file.CountRecords(name);
  if (!file.Open(name)) return 0;
  char monitor[CEventDataFile::kMonitorNameBytes];
  file.GetMonitorName(monitor, sizeof monitor);
  EventDataRecord record;
  for (int i = 0; i <= count; ++i) {
    file.ReadRecordAt(&record, i, name);
    Free(record);
  }
  file.Seek(0, 0);
  while (file.ReadRecord(&record) > 0) Free(record);
  Free(record);
  file.Seek(0, 0);
  while (file.SkipRecord(&record) > 0) {
  }
  return 0;
}
