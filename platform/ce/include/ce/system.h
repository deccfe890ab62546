// Memory, disk and process-level services.
#pragma once
#include <cstdint>
#include <string>

namespace ce {

struct MemoryStatus {
  uint64_t totalPhys = 0;
  uint64_t availPhys = 0;  // MemAvailable
};
bool GetMemoryStatus(MemoryStatus* status);

struct DiskSpace {
  uint64_t freeBytesAvailable = 0;
  uint64_t totalBytes = 0;
  uint64_t totalFreeBytes = 0;
};
// The space of the file system holding `path`. A device folder with a file "card_capacity" (a
// byte count, decimal) gives its storage card that size: a path on the card sees at most that
// many bytes in all and that size less the bytes of the card's files free (links not counted).
bool GetDiskFreeSpace(const std::string& path, DiskSpace* space);

// Returns freed memory to the system; the size of the largest free block it can tell.
uint32_t CompactHeap();

// Reboot request: logged, then the process tree ends with kRebootExitStatus; the watchdog
// treats that status as the device rebooting.
constexpr int kRebootExitStatus = 86;
[[noreturn]] void RequestReboot(const std::string& reason);

}  // namespace ce
