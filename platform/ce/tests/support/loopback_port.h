// A loopback port for a test's peer (a server it starts, a port where nothing listens). Link the
// test with kxce_test_support to include it.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// A loopback port of that socket type (SOCK_STREAM, SOCK_DGRAM) that was free a moment ago
// (bound and released; the kernel picks it). Another process may take it before it is used:
// a peer started on it must be started again on another when it cannot bind.
inline int FreeLoopbackPort(int type) {
  const int fd = socket(AF_INET, type, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  int port = -1;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  close(fd);
  return port;
}
