#include "supervisor.h"

#include "ce/system.h"
#include "foundation/sys_log.h"
#include "heartbeat_monitor.h"
#include "system_ui.h"
#include "watchdog_log.h"

namespace {

const char* const kErrorWindowTitles[] = {
    "致命的应用程序错误", "应用程序错误", "程序内存不足", "Fatal Application Error", "Application Error",
};

}  // namespace

CSupervisor::Seams CSupervisor::SystemSeams(std::function<void()> reboot) {
  Seams seams;
  seams.availablePhysical = [](uint64_t* bytes) {
    ce::MemoryStatus status;
    if (!ce::GetMemoryStatus(&status)) return false;
    *bytes = status.availPhys;
    return true;
  };
  seams.findWindow = FindTopLevelWindow;
  seams.reboot = std::move(reboot);
  return seams;
}

CSupervisor::CSupervisor(CWatchdogLog* log, HeartbeatMonitor* monitor, uint64_t thresholdBytes, Seams seams)
    : m_Log(log), m_Monitor(monitor), m_Threshold(thresholdBytes), m_Seams(std::move(seams)) {}

CSupervisor::~CSupervisor() {
  m_Stop.Set();
  m_Thread.Join();
}

int CSupervisor::CheckLowMemory(uint64_t thresholdBytes) {
  if (m_MemoryPass != kMemoryPasses) {
    ++m_MemoryPass;
    return 0;
  }
  uint64_t available = 0;
  if (m_Seams.availablePhysical(&available) && available < thresholdBytes) return 1;
  m_MemoryPass = 0;
  return 0;
}

void CSupervisor::Pass() {
  if (m_Monitor->IsCrashed()) {
    m_Log->Log(CSysLog::kError, "系统崩溃,重启操作系统!");
    m_Seams.reboot();
  } else if (CheckLowMemory(m_Threshold)) {
    m_Log->Log(CSysLog::kError, "系统内存不足!");
    m_Seams.reboot();
  } else {
    for (const char* title : kErrorWindowTitles) {
      if (!m_Seams.findWindow(title)) continue;
      m_Log->Log(CSysLog::kError, std::string(title) + ",重启操作系统");
      m_Seams.reboot();
    }
  }
}

bool CSupervisor::Start() {
  return m_Thread.Start(
      [this] {
        do {
          Pass();
        } while (m_Stop.Wait(kPassMs) == ce::WaitResult::Timeout);
      },
      "Supervisor");
}
