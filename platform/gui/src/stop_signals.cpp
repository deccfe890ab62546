#include "stop_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "gui/desktop.h"

namespace gui {

namespace {

// The write end of the pipe, for the signal handler.
std::atomic<int> g_SignalPipe{-1};

constexpr char kSignalByte = 'S';
constexpr char kEndByte = 'E';

void OnStopSignal(int) {
  const int saved = errno;
  const int fd = g_SignalPipe.load();
  if (fd >= 0) {
    const char byte = kSignalByte;
    [[maybe_unused]] ssize_t n = write(fd, &byte, 1);
  }
  errno = saved;
}

}  // namespace

bool CStopSignals::Install() {
  if (pipe2(m_Pipe, O_CLOEXEC) != 0) return false;
  // A full pipe already holds a request: the handler never blocks.
  fcntl(m_Pipe[1], F_SETFL, O_NONBLOCK);
  g_SignalPipe = m_Pipe[1];
  m_Thread = std::thread([this] { Watch(); });
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  m_Installed = sigaction(SIGTERM, &action, &m_OldTerm) == 0 && sigaction(SIGINT, &action, &m_OldInt) == 0;
  return m_Installed;
}

void CStopSignals::Watch() {
  char byte = 0;
  for (;;) {
    const ssize_t n = read(m_Pipe[0], &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || byte == kEndByte) return;
    m_Desktop.RequestStop(StopSource::Signal);
  }
}

CStopSignals::~CStopSignals() {
  if (m_Installed) {
    sigaction(SIGTERM, &m_OldTerm, nullptr);
    sigaction(SIGINT, &m_OldInt, nullptr);
  }
  g_SignalPipe = -1;
  if (m_Thread.joinable()) {
    // The end byte may wait behind signal bytes: blocking is fine here.
    fcntl(m_Pipe[1], F_SETFL, 0);
    const char byte = kEndByte;
    [[maybe_unused]] ssize_t n = write(m_Pipe[1], &byte, 1);
    m_Thread.join();
  }
  for (int fd : m_Pipe)
    if (fd >= 0) close(fd);
}

}  // namespace gui
