#include "recording/comtrade_cleanup.h"

#include <algorithm>
#include <vector>

#include "foundation/module_paths.h"
#include "foundation/system_helpers.h"
#include "recording/record_files.h"

namespace {

constexpr size_t kStampLength = 19;  // YYYYMMDD_HHMMSS_mmm at the end of an event name

std::string StampOf(const std::string& event) {
  return event.size() > kStampLength ? event.substr(event.size() - kStampLength) : event;
}

}  // namespace

int DeleteOldestComtradeEvents(const std::string& folder, int n) {
  FolderEntries entries;
  if (!ListFolderEntries(folder, &entries)) {
    TraceError("DeleteOldestComtradeEvents: cannot list " + folder + "\r\n");
    return 0;
  }
  std::vector<std::string> events;  // names without the extension
  for (const std::string& file : entries.files) {
    const size_t dot = file.rfind('.');
    if (dot != std::string::npos && AsciiLower(file.substr(dot + 1)) == "dat") events.push_back(file.substr(0, dot));
  }
  if (static_cast<int>(events.size()) < kMaxComtradeEvents) return 0;
  std::sort(events.begin(), events.end(), [](const std::string& a, const std::string& b) {
    const std::string stampA = StampOf(a), stampB = StampOf(b);
    return stampA != stampB ? stampA < stampB : a < b;
  });
  const int count = std::clamp(n, 0, static_cast<int>(events.size()));
  const std::string info = GetStorageCardPath() + "COMTRADE_INFO/";
  for (int i = 0; i < count; ++i) {
    DeleteEventFiles(folder, entries.files, events[i], {".dat", ".cfg", ".inf"});
    DeleteRecordFile(info + events[i] + ".INF");
  }
  return count;
}
