// SIGTERM and SIGINT as stop requests: the signal handler only writes a byte to a pipe; a
// thread reads it and queues the request for the UI thread.
#pragma once
#include <signal.h>

#include <thread>

namespace gui {

class CDesktop;

class CStopSignals {
 public:
  explicit CStopSignals(CDesktop& desktop) : m_Desktop(desktop) {}
  // Restores the previous handlers and ends the thread.
  ~CStopSignals();
  CStopSignals(const CStopSignals&) = delete;
  CStopSignals& operator=(const CStopSignals&) = delete;

  bool Install();

 private:
  void Watch();

  CDesktop& m_Desktop;
  int m_Pipe[2] = {-1, -1};
  struct sigaction m_OldTerm {};
  struct sigaction m_OldInt {};
  bool m_Installed = false;
  std::thread m_Thread;
};

}  // namespace gui
