// A real peer (server or device) started by a test: spawned with its output on pipes, ready
// when a given text appears, stopped by its own process id.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

class CPeerProcess {
 public:
  CPeerProcess() = default;
  ~CPeerProcess();
  CPeerProcess(const CPeerProcess&) = delete;
  CPeerProcess& operator=(const CPeerProcess&) = delete;

  // Starts argv[0] (searched in PATH) with the arguments.
  bool Start(const std::vector<std::string>& argv);
  // Reads the peer's standard output (or error) until a line holds `text`; that line is
  // returned in `line`. False when the peer ends or `timeoutMs` passes first.
  bool WaitForLine(const std::string& text, int timeoutMs, bool fromStderr, std::string* line = nullptr);
  // SIGTERM, then SIGKILL when it has not ended within two seconds.
  void Stop();
  pid_t Pid() const { return m_Pid; }
  const std::string& Output() const { return m_Output; }

 private:
  pid_t m_Pid = -1;
  int m_Out = -1;
  int m_Err = -1;
  std::string m_Buffer[2];
  std::string m_Output;  // everything read so far, both streams
};

// A free TCP/UDP port number on 127.0.0.1 (bound and released; the kernel picks it).
int FreeLoopbackPort(int type);

// A new empty temporary folder, removed with everything in it by RemoveTree.
std::string MakeTempFolder(const std::string& prefix);
void RemoveTree(const std::string& path);
