// A datagram socket connected to one peer. Failures leave errno set.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

class CUdpSocket {
 public:
  CUdpSocket() = default;
  ~CUdpSocket();
  CUdpSocket(const CUdpSocket&) = delete;
  CUdpSocket& operator=(const CUdpSocket&) = delete;

  bool Create();
  // `host` is a dotted IPv4 address or a host name (its first IPv4 address).
  bool Connect(std::string_view host, uint16_t port);
  // Bytes sent or received; -1 on failure.
  int Send(const void* data, size_t size);
  int Receive(void* buffer, size_t size);
  // Waits at most `timeoutMs` for a datagram; false on failure.
  bool WaitReadable(uint32_t timeoutMs, bool* readable);
  void Close();

 private:
  int m_Socket = -1;
};
