// Processes of the device: starting a program by its path (executed directly, never through a
// shell), waiting for its end, and finding and ending processes by executable name.
// The process list is /proc, walked in the order of the process ids; a process's executable
// name is the file name of its program (/proc/<pid>/exe), compared exactly (case-sensitive).
#pragma once
#include <sys/types.h>

#include <mutex>
#include <string>
#include <vector>

class CWatchdogLog;

struct ProcessEntry {
  pid_t pid = 0;
  std::string exeName;
};

// The running processes in process-id order; false when the list cannot be read.
bool TakeProcessSnapshot(std::vector<ProcessEntry>* entries);

class CProcessControl {
 public:
  explicit CProcessControl(CWatchdogLog* log);

  // Starts the program at `path` (no arguments, the watchdog's environment). 1 with its id;
  // 0 with the system error code in *error. `awaited`: the caller will Wait for it; other
  // children are reaped here once they end.
  int Start(const std::string& path, bool awaited, pid_t* pid, int* error);
  // Waits for the end of a process started with `awaited`. 1 when it ended (its raw wait
  // status out), 0 when the wait failed.
  int Wait(pid_t pid, int* status);

  // The first process of that executable name; 0 when none or when the list cannot be read
  // (logged).
  pid_t GetProcessIdByName(const std::string& name);
  // Ends the first process of that name; a process that cannot be ended shows the system's
  // error text in a message box.
  void KillProcessByName(const std::string& name);
  // 1 when a process of that name runs.
  int FindProcessByName(const std::string& name);

  // Ends every process started here that still runs (the device is going down).
  void EndStarted();

 private:
  struct Child {
    pid_t pid;
    bool awaited;
  };
  void Forget(pid_t pid);
  void ReapEnded();

  CWatchdogLog* m_Log;
  std::mutex m_Lock;
  std::vector<Child> m_Children;
};
