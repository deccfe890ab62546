#include "core/inet_address.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <cerrno>
#include <cstring>
#include <string>

bool ResolveIpv4(std::string_view host, uint16_t port, sockaddr_in* out) {
  std::memset(out, 0, sizeof(*out));
  out->sin_family = AF_INET;
  out->sin_port = htons(port);
  const std::string name(host);
  if (name.empty() || name.find('\0') != std::string::npos) {
    errno = EINVAL;
    return false;
  }
  if (inet_pton(AF_INET, name.c_str(), &out->sin_addr) == 1) return true;

  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int rc = getaddrinfo(name.c_str(), nullptr, &hints, &found);
  if (rc != 0 || found == nullptr) {
    errno = (rc == EAI_SYSTEM && errno != 0) ? errno : EHOSTUNREACH;
    return false;
  }
  out->sin_addr = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
  freeaddrinfo(found);
  return true;
}
