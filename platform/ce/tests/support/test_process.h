// A program a test starts (a peer, a fake, a program under test): it leads a process group of
// its own, reads /dev/null and writes its standard output and error to one file, so nothing
// it leaves running can hold the test runner's output. Stop, which the destructor calls even
// after a failed expectation, ends the whole group and reaps the program. Waits are bounded.
// Link the test with kxce_test_support to include it.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

class TestProcess {
 public:
  TestProcess() = default;
  ~TestProcess() { Stop(); }
  TestProcess(const TestProcess&) = delete;
  TestProcess& operator=(const TestProcess&) = delete;

  // Starts argv[0] (searched in PATH when it holds no '/') with the process's environment;
  // its output goes to `outputPath` (replaced), its error output there too or to `errorPath`
  // when given. False when it cannot be started.
  bool Start(const std::vector<std::string>& argv, const std::string& outputPath, const std::string& errorPath = "") {
    Stop();
    m_OutputPath = outputPath;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (errorPath.empty()) posix_spawn_file_actions_adddup2(&actions, 1, 2);
    else posix_spawn_file_actions_addopen(&actions, 2, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    m_Pid = pid;
    m_PidFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    return true;
  }

  pid_t Pid() const { return m_Pid; }
  bool Running() const { return m_Pid > 0; }

  // Waits at most `timeoutMs` for the program's end; true with its raw wait status, after
  // which what is left of its group is ended and the program reaped (no longer Running).
  bool WaitEnd(int timeoutMs, int* status) {
    if (m_Pid <= 0) return false;
    pollfd ended{m_PidFd, POLLIN, 0};
    if (m_PidFd >= 0 && ::poll(&ended, 1, timeoutMs) == 0) return false;
    return Reap(status);
  }

  // Waits at most `timeoutMs` until a whole line of the output holds `text`; that line (without
  // its end) in *line when given. False when the program ended or the time passed first.
  bool WaitForLine(const std::string& text, int timeoutMs, std::string* line = nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      const bool alive = m_PidFd >= 0 && !Ended();
      const std::string now = Output();
      for (size_t at = now.find(text); at != std::string::npos; at = now.find(text, at + 1)) {
        const size_t end = now.find('\n', at);
        if (end == std::string::npos) break;
        const size_t begin = now.rfind('\n', at) + 1;  // 0 on the first line (npos + 1)
        if (line != nullptr) *line = now.substr(begin, end - begin);
        return true;
      }
      if (!alive || std::chrono::steady_clock::now() >= deadline) return false;
      ::poll(nullptr, 0, 10);  // the output is a file: looked at every 10 ms
    }
  }

  std::string Output() const {
    std::ifstream in(m_OutputPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Sends `sig` to the program's process group.
  void Signal(int sig) const {
    if (m_Pid > 0) ::kill(-m_Pid, sig);
  }

  // SIGTERM to the group, SIGKILL when the program has not ended within `graceMs`; reaped.
  void Stop(int graceMs = 2000) {
    if (m_Pid <= 0) return;
    Signal(SIGTERM);
    int status = 0;
    if (!WaitEnd(graceMs, &status)) Reap(&status);
  }

 private:
  bool Ended() const {
    pollfd ended{m_PidFd, POLLIN, 0};
    return ::poll(&ended, 1, 0) == 1;
  }

  // Until it is reaped the program's id cannot be reused, so the group is still its own.
  bool Reap(int* status) {
    Signal(SIGKILL);
    pid_t done;
    do {
      done = ::waitpid(m_Pid, status, 0);
    } while (done < 0 && errno == EINTR);
    m_Pid = -1;
    if (m_PidFd >= 0) ::close(m_PidFd);
    m_PidFd = -1;
    return done > 0;
  }

  pid_t m_Pid = -1;
  int m_PidFd = -1;
  std::string m_OutputPath;
};
