// Processes of the device: starting a program by its path (executed directly, never through a
// shell), waiting for its end, and finding and ending processes by executable name.
// The process list is /proc, walked in the order of the process ids; a process's executable
// name is the file name of its program (/proc/<pid>/exe), compared exactly (case-sensitive).
// Only processes of the watchdog's own device folder are listed (the same KX_DEVICE_DIR, or
// none when the watchdog has none): names are machine-wide, devices are not. A program whose
// exec is still under way is waited for, so it is listed as soon as its starter goes on.
// Each program started here leads a process group of its own and is ended by the kernel when
// the thread that started it ends (parent-death signal), so no program outlives the watchdog,
// however the watchdog ends.
#pragma once
#include <sys/types.h>

#include <functional>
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

  // Starts the program at `path` (no arguments, the watchdog's environment, default signal
  // handling). 1 with its id; 0 with the system error code in *error. `awaited`: the caller
  // will Wait for it; other children are reaped here once they end. The calling thread must
  // outlive the program (see above).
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

  // Ends every program started here that still runs, each with its process group, and
  // returns once they have ended. A start in progress completes first and is ended too.
  void EndStarted();
  // The same, then `exitProcess` (which ends the process) with no start possible in between.
  void EndStartedAndExit(const std::function<void()>& exitProcess);
  // The orderly stop: asks every program started here to end (SIGTERM to its group), gives them
  // `graceMs` together, ends the rest as EndStarted does, then `exitProcess`; no start is
  // possible from the beginning on.
  void StopStartedAndExit(int graceMs, const std::function<void()>& exitProcess);

 private:
  struct Child {
    pid_t pid;
    bool awaited;
  };
  void Forget(pid_t pid);
  void ReapEnded();
  void EndLocked();

  CWatchdogLog* m_Log;
  std::mutex m_Lock;  // held by a start from fork to record, and while ending
  std::vector<Child> m_Children;
};
