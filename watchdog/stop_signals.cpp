#include "stop_signals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <thread>

#include "process_control.h"

namespace {

sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) sigaddset(&set, sig);
  return set;
}

// Ends the process by `sig` with its default action.
[[noreturn]] void EndBy(int sig) {
  struct sigaction dfl{};
  dfl.sa_handler = SIG_DFL;
  ::sigaction(sig, &dfl, nullptr);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, sig);
  ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  ::raise(sig);
  ::_exit(128 + sig);  // a signal whose default action is not to end
}

}  // namespace

void BlockStopSignals() {
  const sigset_t set = StopSignals();
  ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void WatchStopSignals(CProcessControl* processes) {
  std::thread([processes] {
    const sigset_t set = StopSignals();
    int sig = 0;
    while (::sigwait(&set, &sig) != 0) {
    }
    processes->EndStartedAndExit([sig] { EndBy(sig); });
  }).detach();
}
