#include "ce/system.h"

#include <dirent.h>
#include <malloc.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "ce/debug.h"
#include "ce/paths.h"

namespace ce {
namespace {

// The size the device folder gives its storage card; false without one.
bool CardCapacity(uint64_t* bytes) {
  std::vector<unsigned char> data;
  if (!ReadFile(DeviceDir() + "card_capacity", &data)) return false;
  const std::string text(data.begin(), data.end());
  char* end = nullptr;
  errno = 0;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
  if (end == text.c_str() || errno != 0) return false;
  *bytes = value;
  return true;
}

// Bytes of the files below `folder`; links are not followed.
uint64_t BytesBelow(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  uint64_t total = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = folder + "/" + name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) continue;  // gone meanwhile
    if (S_ISDIR(st.st_mode)) total += BytesBelow(path);
    else if (S_ISREG(st.st_mode)) total += static_cast<uint64_t>(st.st_size);
  }
  ::closedir(dir);
  return total;
}

}  // namespace

bool GetMemoryStatus(MemoryStatus* status) {
  if (!status) return false;
  FILE* f = std::fopen("/proc/meminfo", "re");
  if (!f) return false;
  MemoryStatus s;
  bool total = false, avail = false;
  char line[256];
  while (std::fgets(line, sizeof(line), f)) {
    unsigned long long kb = 0;
    if (std::sscanf(line, "MemTotal: %llu kB", &kb) == 1) {
      s.totalPhys = kb * 1024;
      total = true;
    } else if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) {
      s.availPhys = kb * 1024;
      avail = true;
    }
  }
  std::fclose(f);
  if (!total || !avail) return false;
  *status = s;
  return true;
}

bool GetDiskFreeSpace(const std::string& path, DiskSpace* space) {
  struct statvfs st {};
  if (!space || ::statvfs(path.c_str(), &st) != 0) return false;
  space->freeBytesAvailable = static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
  space->totalBytes = static_cast<uint64_t>(st.f_blocks) * st.f_frsize;
  space->totalFreeBytes = static_cast<uint64_t>(st.f_bfree) * st.f_frsize;
  const std::string card = StorageCardDir();
  uint64_t capacity = 0;
  if ((path.compare(0, card.size(), card) == 0 || path + "/" == card) && CardCapacity(&capacity)) {
    const uint64_t used = BytesBelow(card.substr(0, card.size() - 1));
    const uint64_t free = capacity > used ? capacity - used : 0;
    space->totalBytes = std::min(space->totalBytes, capacity);
    space->freeBytesAvailable = std::min(space->freeBytesAvailable, free);
    space->totalFreeBytes = std::min(space->totalFreeBytes, free);
  }
  return true;
}

uint32_t CompactHeap() {
  malloc_trim(0);
  struct mallinfo2 mi = mallinfo2();
  size_t free = mi.fordblks;
  return free > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                     : static_cast<uint32_t>(free);
}

void RequestReboot(const std::string& reason) {
  DebugOutput("ce: reboot requested: " + reason + "\n");
  std::fflush(nullptr);
  std::_Exit(kRebootExitStatus);
}

}  // namespace ce
