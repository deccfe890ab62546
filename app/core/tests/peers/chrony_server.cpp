#include "chrony_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>

#include "loopback_port.h"

namespace {

constexpr int kPortAttempts = 5;

}  // namespace

CChronyServer::~CChronyServer() { m_Process.Stop(); }

bool CChronyServer::Start() {
  for (int attempt = 0; attempt < kPortAttempts; ++attempt) {
    const int port = FreeLoopbackPort(SOCK_DGRAM);
    if (port <= 0) return false;
    if (!StartOn(port)) return false;
    switch (WaitUntilServing()) {
      case Serving::Yes: return true;
      case Serving::PortTaken: m_Process.Stop(); break;
      case Serving::No: return false;
    }
  }
  return false;
}

bool CChronyServer::StartAt(const std::string& address, int port) {
  m_Address = address;
  return StartOn(port) && WaitUntilServing() == Serving::Yes;
}

bool CChronyServer::StartOn(int port) {
  m_Port = port;
  const std::string config = m_Folder / "chrony.conf";
  // "local stratum 8": it answers as a synchronised server without sources of its own. Clients
  // on loopback send from 127.0.0.1 whatever address they ask.
  std::ofstream(config) << "port " << m_Port << "\nbindaddress " << m_Address << "\nallow 127.0.0.0/8"
                        << "\nlocal stratum 8\n"
                        << "cmdport 0\npidfile " << m_Folder / "chronyd.pid"
                        << "\n";
  return m_Process.Start({"/usr/sbin/chronyd", "-x", "-d", "-f", config}, m_Folder / "chronyd.log");
}

// Ready when it answers a plain client request; each probe waits at most 200 ms. chronyd goes
// on without its server when the port is taken, and says so.
CChronyServer::Serving CChronyServer::WaitUntilServing() const {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Serving::No;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(m_Port));
  if (inet_pton(AF_INET, m_Address.c_str(), &to.sin_addr) != 1) {
    close(fd);
    return Serving::No;
  }
  Serving serving = Serving::No;
  for (int probe = 0; probe < 50 && serving == Serving::No && m_Process.Running(); ++probe) {
    if (m_Process.Output().find("Could not open NTP socket") != std::string::npos) {
      serving = Serving::PortTaken;
      break;
    }
    uint8_t request[48] = {0x1B};
    sendto(fd, request, sizeof(request), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 200) == 1 && recv(fd, request, sizeof(request), 0) == 48) serving = Serving::Yes;
  }
  close(fd);
  return serving;
}
