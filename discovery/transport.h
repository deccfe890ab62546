// The UDP transport: requests on port 5555 (broadcast allowed), replies to the sender's
// address on port 5554, one datagram at a time.
#pragma once
#include <cstdint>

class DiscoveryService;

constexpr uint16_t kDiscoveryPort = 5555;
constexpr uint16_t kReplyPort = 5554;

class CTransport {
 public:
  virtual ~CTransport() = default;
  // The serving loop; does not return once serving.
  virtual void Run() = 0;
  virtual void Stop() = 0;
};

class CTransportEthernet final : public CTransport {
 public:
  // Tests pass their own ports (0 listens on a free one).
  explicit CTransportEthernet(DiscoveryService* service, uint16_t listenPort = kDiscoveryPort,
                              uint16_t replyPort = kReplyPort);
  ~CTransportEthernet() override;
  CTransportEthernet(const CTransportEthernet&) = delete;
  CTransportEthernet& operator=(const CTransportEthernet&) = delete;

  // Open, then ServeOne with 3 s waits, for ever.
  void Run() override;
  // Not implemented: only traced.
  void Stop() override;

  // Creates the socket, binds it and allows broadcast; false (traced) on failure.
  bool Open();
  // The bound port, 0 when not open.
  uint16_t LocalPort() const;
  // Waits up to timeoutMs for a datagram and serves it; false when none came.
  bool ServeOne(int timeoutMs);

 private:
  void Close();
  void ServeDatagram();

  DiscoveryService* m_Service;
  uint16_t m_ListenPort;
  uint16_t m_ReplyPort;
  int m_Socket = -1;
};
