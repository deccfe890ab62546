// The start-and-wait loop: starts the guarded program, restarts the discovery responder beside
// it, waits for the guarded program's end and starts it again, until it cannot be started.
#pragma once
#include <sys/types.h>

#include <string>

#include "watchdog_config.h"

class CProcessControl;
class CWatchdogLog;
class HeartbeatMonitor;

class CWatchdog {
 public:
  CWatchdog(const CWatchdogConfig& config, CWatchdogLog* log, CProcessControl* processes, HeartbeatMonitor* monitor);

  // Runs the loop; returns once the guarded program cannot be started (after the message box
  // and the log line).
  void Run();

  // The loop's steps. StartGuarded: 1 when started, 0 with the system error code kept.
  int StartGuarded();
  // Ends a running discovery responder and, with door 1 and the guarded program running,
  // starts a new one; otherwise ends one more of that name.
  void RestartDiscovery(const std::string& discoveryPath, const std::string& guardedName,
                        const std::string& discoveryName, long door);
  // Waits for the end of the guarded program started last.
  void WaitGuarded();
  int LastError() const { return m_LastError; }

 private:
  CWatchdogConfig m_Config;
  CWatchdogLog* m_Log;
  CProcessControl* m_Processes;
  HeartbeatMonitor* m_Monitor;
  pid_t m_Guarded = 0;
  int m_LastError = 0;
};
