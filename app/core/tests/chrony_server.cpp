#include "chrony_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>

CChronyServer::~CChronyServer() {
  m_Process.Stop();
  RemoveTree(m_Folder);
}

bool CChronyServer::Start() {
  m_Folder = MakeTempFolder("kx-chrony");
  m_Port = FreeLoopbackPort(SOCK_DGRAM);
  if (m_Folder.empty() || m_Port <= 0) return false;
  const std::string config = m_Folder + "/chrony.conf";
  // "local stratum 8": it answers as a synchronised server without sources of its own.
  std::ofstream(config) << "port " << m_Port << "\nbindaddress 127.0.0.1\nallow 127.0.0.1\nlocal stratum 8\n"
                        << "cmdport 0\npidfile " << m_Folder << "/chronyd.pid\n";
  return m_Process.Start({"/usr/sbin/chronyd", "-x", "-d", "-f", config}) && WaitUntilServing();
}

// Ready when it answers a plain client request; each probe waits at most 200 ms.
bool CChronyServer::WaitUntilServing() const {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(m_Port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ready = false;
  for (int probe = 0; probe < 50 && !ready; ++probe) {
    uint8_t request[48] = {0x1B};
    sendto(fd, request, sizeof(request), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    pollfd p{fd, POLLIN, 0};
    ready = poll(&p, 1, 200) == 1 && recv(fd, request, sizeof(request), 0) == 48;
  }
  close(fd);
  return ready;
}
