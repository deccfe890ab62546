#include "transport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "ce/text.h"
#include "datagram_text.h"
#include "discovery_service.h"
#include "trace.h"

namespace {
constexpr int kWaitMs = 3000;
}

CTransportEthernet::CTransportEthernet(DiscoveryService* service, uint16_t listenPort, uint16_t replyPort)
    : m_Service(service), m_ListenPort(listenPort), m_ReplyPort(replyPort) {}

CTransportEthernet::~CTransportEthernet() { Close(); }

void CTransportEthernet::Close() {
  if (m_Socket >= 0) ::close(m_Socket);
  m_Socket = -1;
}

bool CTransportEthernet::Open() {
  Close();
  m_Socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  if (m_Socket < 0) {
    DiscoveryTrace(kTraceError, "Create Socket failed.\n");
    return false;
  }
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  local.sin_port = htons(m_ListenPort);
  if (::bind(m_Socket, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0) {
    DiscoveryTrace(kTraceError, "bind socket failed.\n");
    Close();
    return false;
  }
  int on = 1;
  if (::setsockopt(m_Socket, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on)) != 0) {
    DiscoveryTrace(kTraceError, "discovery: set broadcast failed.\n");
    Close();
    return false;
  }
  return true;
}

uint16_t CTransportEthernet::LocalPort() const {
  sockaddr_in local{};
  socklen_t size = sizeof(local);
  if (m_Socket < 0 || ::getsockname(m_Socket, reinterpret_cast<sockaddr*>(&local), &size) != 0) return 0;
  return ntohs(local.sin_port);
}

void CTransportEthernet::Run() {
  if (!Open()) return;
  DiscoveryTrace(kTraceProgress, "TransportEnternet start up");
  for (;;) ServeOne(kWaitMs);
}

void CTransportEthernet::Stop() { DiscoveryTrace(kTraceProgress, "CTransportEthernet::Stop Not implement"); }

bool CTransportEthernet::ServeOne(int timeoutMs) {
  pollfd p{m_Socket, POLLIN, 0};
  if (m_Socket < 0 || ::poll(&p, 1, timeoutMs) <= 0 || !(p.revents & POLLIN)) return false;
  ServeDatagram();
  return true;
}

void CTransportEthernet::ServeDatagram() {
  char received[kDatagramBytes] = {};
  sockaddr_in sender{};
  socklen_t senderSize = sizeof(sender);
  // MSG_TRUNC: the datagram's real length, so a longer one is known to be cut.
  ssize_t n =
      ::recvfrom(m_Socket, received, sizeof(received), MSG_TRUNC, reinterpret_cast<sockaddr*>(&sender), &senderSize);
  if (n < 0) {
    DiscoveryTrace(kTraceError, "discovery: receive failed, err %d\n", errno);
    return;
  }
  if (static_cast<size_t>(n) > sizeof(received)) {
    DiscoveryTrace(kTraceDetail, "discovery: datagram of %zd bytes is longer than %zu; dropped\n", n, sizeof(received));
    return;
  }
  sender.sin_port = htons(m_ReplyPort);

  std::u16string request;
  if (!DecodeRequest(received, static_cast<size_t>(n), &request)) {
    DiscoveryTrace(kTraceDetail, "discovery: request is no GBK text of at most %zu units; dropped\n", kTextUnits);
    return;
  }
  DiscoveryTrace(kTraceDetail, "discovery: rcv_buf %s\n", ce::ToUtf8(request).c_str());

  std::u16string reply;
  if (!m_Service->Dispatch(request, &reply)) {
    DiscoveryTrace(kTraceDetail, "discovery: No Such Command\n");
    return;
  }
  std::string sent;
  if (!EncodeReply(reply, &sent)) {
    DiscoveryTrace(kTraceError, "discovery: reply has no GBK form within %zu bytes; not sent\n", kDatagramBytes - 1);
    return;
  }
  DiscoveryTrace(kTraceDetail, "discovery: send_buf %s\n", ce::ToUtf8(reply).c_str());
  if (sent.empty()) return;
  if (::sendto(m_Socket, sent.data(), sent.size(), 0, reinterpret_cast<const sockaddr*>(&sender), sizeof(sender)) < 0)
    DiscoveryTrace(kTraceError, "discovery: send failed, err %d\n", errno);
}
