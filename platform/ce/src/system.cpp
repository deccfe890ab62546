#include "ce/system.h"

#include <malloc.h>
#include <sys/statvfs.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "ce/debug.h"

namespace ce {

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
