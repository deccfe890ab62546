// The supervisor: once a second asks for a reboot when the heartbeat is lost, when free
// physical memory is below the threshold (looked at every sixth pass) or when a system error
// window is shown.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "ce/sync.h"
#include "ce/thread.h"

class CWatchdogLog;
class HeartbeatMonitor;

class CSupervisor {
 public:
  static constexpr uint32_t kPassMs = 1000;
  static constexpr int kMemoryPasses = 5;

  struct Seams {
    // Available physical memory in bytes; false when it cannot be read.
    std::function<bool(uint64_t*)> availablePhysical;
    std::function<bool(const std::string&)> findWindow;  // a top-level window of that title
    std::function<void()> reboot;                        // may return
  };
  // The device's own memory status, window search and reboot.
  static Seams SystemSeams(std::function<void()> reboot);

  CSupervisor(CWatchdogLog* log, HeartbeatMonitor* monitor, uint64_t thresholdBytes, Seams seams);
  ~CSupervisor();  // stops the thread
  CSupervisor(const CSupervisor&) = delete;
  CSupervisor& operator=(const CSupervisor&) = delete;

  // 1 when free memory is low; reads it on the call that finds the pass count at 5.
  int CheckLowMemory(uint64_t thresholdBytes);
  // One pass of the supervisor thread.
  void Pass();
  // Starts the thread: a pass, then a second's pause, for ever.
  bool Start();

 private:
  CWatchdogLog* m_Log;
  HeartbeatMonitor* m_Monitor;
  uint64_t m_Threshold;
  int m_MemoryPass = 0;
  Seams m_Seams;
  ce::Event m_Stop{true, false};
  ce::Thread m_Thread;
};
