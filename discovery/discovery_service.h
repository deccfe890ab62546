// The responder's holder object: the transport and the command processor.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "transport.h"

// Stateless; its presence in the service enables dispatch.
class DiscoveryCommandProc {};

class DiscoveryService {
 public:
  DiscoveryService();
  ~DiscoveryService();
  DiscoveryService(const DiscoveryService&) = delete;
  DiscoveryService& operator=(const DiscoveryService&) = delete;

  // A UDP transport on the discovery ports and the command processor.
  void Create();
  // Serves until the process is ended; returns only when the socket cannot be set up.
  void Run();
  void Release();

  // Non-zero when a reply was written; 0 without a command processor or for no command.
  int Dispatch(std::u16string_view request, std::u16string* reply);

 private:
  std::unique_ptr<CTransport> m_Transport;
  std::unique_ptr<DiscoveryCommandProc> m_CommandProc;
};
