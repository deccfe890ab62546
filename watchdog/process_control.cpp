#include "process_control.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "foundation/sys_log.h"
#include "system_ui.h"
#include "watchdog_log.h"

extern char** environ;

namespace {

// How long an ended process may take to leave the process list.
constexpr int kEndTimeoutMs = 5000;

// File name of the program a process runs; empty for kernel threads, zombies and processes
// we may not look at.
std::string ExecutableName(pid_t pid) {
  std::string link = "/proc/" + std::to_string(pid) + "/exe";
  char target[4096];
  ssize_t n = ::readlink(link.c_str(), target, sizeof(target) - 1);
  if (n <= 0) return {};
  std::string path(target, static_cast<size_t>(n));
  static const std::string kDeleted = " (deleted)";  // the program file was replaced
  if (path.size() > kDeleted.size() && path.ends_with(kDeleted)) path.resize(path.size() - kDeleted.size());
  return path.substr(path.rfind('/') + 1);
}

bool ParsePid(const char* text, pid_t* pid) {
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value <= 0) return false;
  *pid = static_cast<pid_t>(value);
  return true;
}

}  // namespace

bool TakeProcessSnapshot(std::vector<ProcessEntry>* entries) {
  DIR* dir = ::opendir("/proc");
  if (!dir) return false;
  entries->clear();
  while (const dirent* d = ::readdir(dir)) {
    ProcessEntry e;
    if (!ParsePid(d->d_name, &e.pid)) continue;
    e.exeName = ExecutableName(e.pid);
    if (!e.exeName.empty()) entries->push_back(std::move(e));
  }
  ::closedir(dir);
  std::sort(entries->begin(), entries->end(),
            [](const ProcessEntry& a, const ProcessEntry& b) { return a.pid < b.pid; });
  return true;
}

CProcessControl::CProcessControl(CWatchdogLog* log) : m_Log(log) {}

int CProcessControl::Start(const std::string& path, bool awaited, pid_t* pid, int* error) {
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);  // the program starts with a clean signal state
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
  pid_t child = 0;
  int rc = path.empty() ? ENOENT : posix_spawn(&child, path.c_str(), nullptr, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    *error = rc;
    return 0;
  }
  std::lock_guard<std::mutex> lock(m_Lock);
  m_Children.push_back({child, awaited});
  *pid = child;
  return 1;
}

int CProcessControl::Wait(pid_t pid, int* status) {
  int result;
  do {
    result = ::waitpid(pid, status, 0);
  } while (result < 0 && errno == EINTR);
  if (result != pid) return 0;
  Forget(pid);
  return 1;
}

void CProcessControl::Forget(pid_t pid) {
  std::lock_guard<std::mutex> lock(m_Lock);
  std::erase_if(m_Children, [pid](const Child& c) { return c.pid == pid; });
}

void CProcessControl::ReapEnded() {
  std::lock_guard<std::mutex> lock(m_Lock);
  std::erase_if(m_Children, [](const Child& c) {
    return !c.awaited && ::waitpid(c.pid, nullptr, WNOHANG) == c.pid;
  });
}

pid_t CProcessControl::GetProcessIdByName(const std::string& name) {
  ReapEnded();
  std::vector<ProcessEntry> entries;
  if (!TakeProcessSnapshot(&entries)) {
    m_Log->Log(CSysLog::kError, "CreateToolhelp32Snapshot failed");
    return 0;
  }
  for (const ProcessEntry& e : entries)
    if (e.exeName == name) return e.pid;
  return 0;
}

void CProcessControl::KillProcessByName(const std::string& name) {
  pid_t pid = GetProcessIdByName(name);
  if (pid == 0) return;
  int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (pidfd < 0 || ::syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0) != 0) {
    ShowMessageBox("Error", SystemErrorText(errno));
    if (pidfd >= 0) ::close(pidfd);
    return;
  }
  // The process has ended once its descriptor turns readable; it then leaves the list.
  pollfd ended{pidfd, POLLIN, 0};
  while (::poll(&ended, 1, kEndTimeoutMs) < 0 && errno == EINTR) {
  }
  ::close(pidfd);
  bool ours;
  {
    std::lock_guard<std::mutex> lock(m_Lock);
    ours = std::any_of(m_Children.begin(), m_Children.end(),
                       [pid](const Child& c) { return c.pid == pid && !c.awaited; });
  }
  // A child of ours is reaped at once (or by a later look when it has not ended yet).
  if (ours && ::waitpid(pid, nullptr, WNOHANG) == pid) Forget(pid);
}

int CProcessControl::FindProcessByName(const std::string& name) {
  ReapEnded();
  std::vector<ProcessEntry> entries;
  if (!TakeProcessSnapshot(&entries)) return 0;
  return std::any_of(entries.begin(), entries.end(),
                     [&](const ProcessEntry& e) { return e.exeName == name; })
             ? 1
             : 0;
}

void CProcessControl::EndStarted() {
  std::lock_guard<std::mutex> lock(m_Lock);
  for (const Child& c : m_Children) ::kill(c.pid, SIGKILL);
}
