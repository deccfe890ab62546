// chronyd serving SNTP on a free loopback port with a configuration of its own; started with -x
// so it never touches the machine's clock, and stopped by its own process id.
#pragma once
#include <string>

#include "peer_process.h"

class CChronyServer {
 public:
  CChronyServer() = default;
  ~CChronyServer();
  CChronyServer(const CChronyServer&) = delete;
  CChronyServer& operator=(const CChronyServer&) = delete;

  // Starts it and waits until it answers a client request.
  bool Start();
  int Port() const { return m_Port; }
  const std::string& Log() const { return m_Process.Output(); }

 private:
  bool WaitUntilServing() const;

  std::string m_Folder;
  int m_Port = 0;
  CPeerProcess m_Process;
};
