// chronyd serving SNTP on a free loopback port with a configuration of its own; started with -x
// so it never touches the machine's clock. A port that another process took first is given up
// for another one.
#pragma once
#include <string>

#include "temp_folder.h"
#include "test_process.h"

class CChronyServer {
 public:
  CChronyServer() = default;
  ~CChronyServer();
  CChronyServer(const CChronyServer&) = delete;
  CChronyServer& operator=(const CChronyServer&) = delete;

  // Starts it and waits until it answers a client request.
  bool Start();
  // The same on one port of a loopback address (port 123 needs root); no other port is tried.
  bool StartAt(const std::string& address, int port);
  int Port() const { return m_Port; }
  std::string Log() const { return m_Process.Output(); }

 private:
  enum class Serving { Yes, PortTaken, No };
  bool StartOn(int port);
  Serving WaitUntilServing() const;

  const TempFolder m_Folder{"kx-chrony-"};
  std::string m_Address = "127.0.0.1";
  int m_Port = 0;
  TestProcess m_Process;
};
