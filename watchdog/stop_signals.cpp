#include "stop_signals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>

#include "foundation/sys_log.h"
#include "process_control.h"
#include "watchdog_log.h"

namespace {

sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) sigaddset(&set, sig);
  return set;
}

// The main program's exit path (release, files saved) fits well within this.
constexpr int kStopGraceMs = 30000;

}  // namespace

void BlockStopSignals() {
  const sigset_t set = StopSignals();
  ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void WatchStopSignals(CProcessControl* processes, CWatchdogLog* log, void (*beforeExit)()) {
  std::thread([processes, log, beforeExit] {
    const sigset_t set = StopSignals();
    int sig = 0;
    while (::sigwait(&set, &sig) != 0) {
    }
    processes->StopStartedAndExit(kStopGraceMs, [log, sig, beforeExit] {
      log->Log(CSysLog::kInfo, std::string("Stopped by ") + ::sigabbrev_np(sig) + ": the programs have ended");
      beforeExit();
      // Other threads still run: no process-wide destructors.
      ::_exit(0);
    });
  }).detach();
}
