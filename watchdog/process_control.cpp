#include "process_control.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <sstream>

#include "foundation/sys_log.h"
#include "system_ui.h"
#include "watchdog_log.h"

extern char** environ;

namespace {

// How long an ended process may take to leave the process list.
constexpr int kEndTimeoutMs = 5000;
// How long a program just started may take to complete its exec.
constexpr int kExecTimeoutMs = 1000;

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

// In the child between fork and exec: only async-signal-safe calls. A child whose parent is
// already gone ends at once instead of running unguarded.
[[noreturn]] void ExecChild(const char* path, pid_t parent, int reportFd) {
  ::setpgid(0, 0);
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(127);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &dfl, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  char* argv[] = {const_cast<char*>(path), nullptr};
  ::execve(path, argv, environ);
  const int error = errno;
  ssize_t ignored = ::write(reportFd, &error, sizeof(error));
  (void)ignored;
  ::_exit(127);
}

// fork and exec; 0 with the child's id, else the error code (of fork or of exec, which the
// child reports through a close-on-exec pipe).
int Spawn(const std::string& path, pid_t* pid) {
  if (path.empty()) return ENOENT;
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return errno;
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child == 0) ExecChild(path.c_str(), parent, report[1]);
  const int forkError = errno;
  ::close(report[1]);
  if (child < 0) {
    ::close(report[0]);
    return forkError;
  }
  ::setpgid(child, child);  // also here, so the group exists when this returns
  int error = 0;
  ssize_t n;
  do {
    n = ::read(report[0], &error, sizeof(error));
  } while (n < 0 && errno == EINTR);
  ::close(report[0]);
  if (n == static_cast<ssize_t>(sizeof(error))) {
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    return error;
  }
  *pid = child;
  return 0;
}

// A file of /proc/<pid>/; nullopt when it cannot be read (another user's process, or the
// process has gone).
std::optional<std::string> ReadProcFile(pid_t pid, const char* name) {
  const std::string path = "/proc/" + std::to_string(pid) + "/" + name;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char chunk[4096];
  ssize_t n;
  while ((n = ::read(fd, chunk, sizeof chunk)) > 0) text.append(chunk, size_t(n));
  ::close(fd);
  if (n < 0) return std::nullopt;
  return text;
}

enum class ExecState { kDone, kUnderWay, kEnded };

// The kernel shows an empty environment while an exec is still laying out the new program:
// the end of the environment (field 51 of /proc/<pid>/stat) is 0 until then.
ExecState ExecStateOf(pid_t pid) {
  const std::optional<std::string> stat = ReadProcFile(pid, "stat");
  const size_t fieldsAt = stat ? stat->rfind(')') : std::string::npos;
  if (fieldsAt == std::string::npos || fieldsAt + 2 >= stat->size()) return ExecState::kEnded;
  std::istringstream fields(stat->substr(fieldsAt + 2));  // field 3 (the state) on
  std::string state, field;
  fields >> state;
  if (state == "Z" || state == "X") return ExecState::kEnded;
  for (int n = 4; n <= 51 && fields >> field; ++n) {
    if (n == 51 && field == "0") return ExecState::kUnderWay;
  }
  return ExecState::kDone;
}

// The device folder a process belongs to: its KX_DEVICE_DIR ("" without one); nullopt when
// its environment cannot be read (another user's process) or it has ended. A program just
// started is looked at again until its exec has completed (bounded), so it is listed with
// its device as soon as its starter goes on.
std::optional<std::string> DeviceFolderOf(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kExecTimeoutMs);
  std::optional<std::string> env = ReadProcFile(pid, "environ");
  while (env && env->empty()) {
    const ExecState exec = ExecStateOf(pid);
    if (exec == ExecState::kEnded) return std::nullopt;
    const bool last = exec == ExecState::kDone || std::chrono::steady_clock::now() >= deadline;
    if (!last) ::poll(nullptr, 0, 1);
    env = ReadProcFile(pid, "environ");  // after a completed exec: as it stays
    if (last) break;
  }
  if (!env) return std::nullopt;
  static const std::string kName = "KX_DEVICE_DIR=";
  for (size_t at = 0; at < env->size(); at = env->find('\0', at) + 1) {
    if (env->compare(at, kName.size(), kName) == 0)
      return env->substr(at + kName.size(), env->find('\0', at) - at - kName.size());
    if (env->find('\0', at) == std::string::npos) break;
  }
  return std::string();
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
  const char* device = std::getenv("KX_DEVICE_DIR");
  const std::string ownDevice = device ? device : "";
  while (const dirent* d = ::readdir(dir)) {
    ProcessEntry e;
    if (!ParsePid(d->d_name, &e.pid)) continue;
    e.exeName = ExecutableName(e.pid);
    if (!e.exeName.empty() && DeviceFolderOf(e.pid) == ownDevice) entries->push_back(std::move(e));
  }
  ::closedir(dir);
  std::sort(entries->begin(), entries->end(),
            [](const ProcessEntry& a, const ProcessEntry& b) { return a.pid < b.pid; });
  return true;
}

CProcessControl::CProcessControl(CWatchdogLog* log) : m_Log(log) {}

int CProcessControl::Start(const std::string& path, bool awaited, pid_t* pid, int* error) {
  std::lock_guard<std::mutex> lock(m_Lock);
  pid_t child = 0;
  if (int rc = Spawn(path, &child); rc != 0) {
    *error = rc;
    return 0;
  }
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
  std::erase_if(m_Children, [](const Child& c) { return !c.awaited && ::waitpid(c.pid, nullptr, WNOHANG) == c.pid; });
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
    ours =
        std::any_of(m_Children.begin(), m_Children.end(), [pid](const Child& c) { return c.pid == pid && !c.awaited; });
  }
  // A child of ours is reaped at once (or by a later look when it has not ended yet).
  if (ours && ::waitpid(pid, nullptr, WNOHANG) == pid) Forget(pid);
}

int CProcessControl::FindProcessByName(const std::string& name) {
  ReapEnded();
  std::vector<ProcessEntry> entries;
  if (!TakeProcessSnapshot(&entries)) return 0;
  return std::any_of(entries.begin(), entries.end(), [&](const ProcessEntry& e) { return e.exeName == name; }) ? 1 : 0;
}

void CProcessControl::EndLocked() {
  for (const Child& c : m_Children) ::kill(-c.pid, SIGKILL);
  // A child that Wait reaps at the same moment gives ECHILD here: it has ended as well.
  for (const Child& c : m_Children) {
    while (::waitpid(c.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  m_Children.clear();
}

void CProcessControl::EndStarted() {
  std::lock_guard<std::mutex> lock(m_Lock);
  EndLocked();
}

void CProcessControl::StopStartedAndExit(int graceMs, const std::function<void()>& exitProcess) {
  std::lock_guard<std::mutex> lock(m_Lock);
  // Each program is asked to end (its group), and watched through a descriptor that turns
  // readable once it has ended, whoever reaps it.
  std::vector<int> ends;
  for (const Child& c : m_Children) {
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, c.pid, 0));
    ::kill(-c.pid, SIGTERM);
    if (pidfd >= 0) ends.push_back(pidfd);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
  for (int pidfd : ends) {
    pollfd ended{pidfd, POLLIN, 0};
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      if (::poll(&ended, 1, left > 0 ? int(left) : 0) >= 0 || errno != EINTR) break;
    }
    ::close(pidfd);
  }
  EndLocked();  // what did not end in time
  exitProcess();
}

void CProcessControl::EndStartedAndExit(const std::function<void()>& exitProcess) {
  std::lock_guard<std::mutex> lock(m_Lock);
  EndLocked();
  exitProcess();
}
