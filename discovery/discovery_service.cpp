/*
 * Owns the transport and the command processor and hands requests to the command table. Create
 * must come before Run, which otherwise does nothing. The transport holds a pointer to this
 * object, so Release destroys the transport first.
 */
#include "discovery_service.h"

#include "command_table.h"

DiscoveryService::DiscoveryService() = default;

DiscoveryService::~DiscoveryService() { Release(); }

void DiscoveryService::Create() {
  m_Transport = std::make_unique<CTransportEthernet>(this);
  m_CommandProc = std::make_unique<DiscoveryCommandProc>();
}

void DiscoveryService::Run() {
  if (m_Transport) m_Transport->Run();
}

void DiscoveryService::Release() {
  m_Transport.reset();
  m_CommandProc.reset();
}

int DiscoveryService::Dispatch(std::u16string_view request, std::u16string* reply) {
  if (!m_CommandProc) return 0;
  return DiscoveryCommandDispatch(DiscoveryCommands(), request, reply);
}
