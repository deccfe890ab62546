#include "watchdog.h"

#include <sys/wait.h>

#include <cstdio>

#include "ce/system.h"
#include "foundation/sys_log.h"
#include "heartbeat_monitor.h"
#include "process_control.h"
#include "system_ui.h"
#include "watchdog_log.h"

CWatchdog::CWatchdog(const CWatchdogConfig& config, CWatchdogLog* log, CProcessControl* processes,
                     HeartbeatMonitor* monitor)
    : m_Config(config), m_Log(log), m_Processes(processes), m_Monitor(monitor) {}

void CWatchdog::Run() {
  while (StartGuarded()) {
    RestartDiscovery(m_Config.discoveryPath, m_Config.pathName, m_Config.discoveryName, m_Config.door);
    m_Log->Log(CSysLog::kInfo, "启动受监护的程序成功！");
    WaitGuarded();
  }
  char text[128];
  std::snprintf(text, sizeof(text), "执行受监护程序失败..., 错误码为:%d", m_LastError);
  ShowMessageBox("", "执行受监护程序失败！");
  m_Log->Log(CSysLog::kError, text);
}

int CWatchdog::StartGuarded() { return m_Processes->Start(m_Config.path, true, &m_Guarded, &m_LastError); }

void CWatchdog::RestartDiscovery(const std::string& discoveryPath, const std::string& guardedName,
                                 const std::string& discoveryName, long door) {
  m_Processes->KillProcessByName(discoveryName);
  if (door == 1 && m_Processes->FindProcessByName(guardedName)) {
    pid_t pid = 0;
    int error = 0;
    if (!m_Processes->Start(discoveryPath, false, &pid, &error)) m_Log->Log(CSysLog::kError, "启动发现进程失败！");
  } else {
    m_Processes->KillProcessByName(discoveryName);
  }
}

void CWatchdog::WaitGuarded() {
  int status = 0;
  if (!m_Processes->Wait(m_Guarded, &status)) return;
  m_Log->Log(CSysLog::kInfo, "监护程序退出");
  // A reboot requested by the guarded program: everything starts afresh, the heartbeat
  // limit included.
  if (WIFEXITED(status) && WEXITSTATUS(status) == ce::kRebootExitStatus) m_Monitor->Reset();
}
