#include "recording/comtrade_cleanup.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "foundation/module_paths.h"
#include "foundation/system_helpers.h"

int DeleteOldestComtradeEvents(const std::string& folder, int n) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::vector<std::string> events;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& path = it->path();
    if (path.extension() == ".DAT" && it->is_regular_file(ec)) events.push_back(path.stem().string());
  }
  if (ec) {
    TraceError("DeleteOldestComtradeEvents: cannot list " + folder + "\r\n");
    return 0;
  }
  if (static_cast<int>(events.size()) < kMaxComtradeEvents) return 0;
  std::sort(events.begin(), events.end());
  const int count = std::min(n, static_cast<int>(events.size()));
  const std::string info = GetStorageCardPath() + "COMTRADE_INFO/";
  for (int i = 0; i < count; ++i) {
    for (const char* ext : {".DAT", ".CFG", ".INF"}) fs::remove(folder + events[i] + ext, ec);
    fs::remove(info + events[i] + ".INF", ec);
  }
  return count;
}
