// IPv4 address resolution shared by the SNTP and FTP clients.
#pragma once
#include <netinet/in.h>

#include <cstdint>
#include <string_view>

// Fills `out` with the address of `host` (a dotted IPv4 address, or a host name resolved to its
// first IPv4 address) and `port`. False when the host cannot be resolved; errno is then set.
bool ResolveIpv4(std::string_view host, uint16_t port, sockaddr_in* out);
