#include "core/udp_socket.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "core/inet_address.h"

CUdpSocket::~CUdpSocket() { Close(); }

bool CUdpSocket::Create() {
  Close();
  m_Socket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  return m_Socket >= 0;
}

bool CUdpSocket::Connect(std::string_view host, uint16_t port) {
  sockaddr_in address{};
  if (!ResolveIpv4(host, port, &address)) return false;
  return connect(m_Socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
}

int CUdpSocket::Send(const void* data, size_t size) {
  return static_cast<int>(send(m_Socket, data, size, MSG_NOSIGNAL));
}

int CUdpSocket::Receive(void* buffer, size_t size) {
  ssize_t n;
  do {
    n = recv(m_Socket, buffer, size, 0);
  } while (n < 0 && errno == EINTR);
  return static_cast<int>(n);
}

bool CUdpSocket::WaitReadable(uint32_t timeoutMs, bool* readable) {
  pollfd p{m_Socket, POLLIN, 0};
  const int rc = poll(&p, 1, static_cast<int>(timeoutMs));
  if (rc < 0) return false;
  *readable = rc > 0;
  return true;
}

void CUdpSocket::Close() {
  if (m_Socket >= 0) close(m_Socket);
  m_Socket = -1;
}
