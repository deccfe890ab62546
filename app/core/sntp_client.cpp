#include "core/sntp_client.h"

#include <cerrno>
#include <chrono>

#include "core/udp_socket.h"

namespace {

constexpr size_t kRequestSize = 48;
constexpr size_t kReplyCapacity = 68;
constexpr uint8_t kClientRequest = 0x1B;  // leap indicator 0, version 3, mode 3 (client)

}  // namespace

bool ReadSntpReply(const uint8_t* reply, int size, CNtpTime sent, CNtpTime arrived, SntpServerResponse* response) {
  if (size < static_cast<int>(kRequestSize)) return false;
  const int leap = reply[0] >> 6;
  const int mode = reply[0] & 7;
  const int stratum = reply[1];
  if (mode != 4 || leap == 3 || stratum < 1 || stratum > 15 ||
      CNtpTime::FromNetwork(reply + 24).Value() != sent.Value() || CNtpTime::FromNetwork(reply + 40).Value() == 0)
    return false;
  response->originateTime = CNtpTime::FromNetwork(reply + 24);
  response->receiveTime = CNtpTime::FromNetwork(reply + 32);
  response->transmitTime = CNtpTime::FromNetwork(reply + 40);
  response->destinationTime = arrived;
  const double outward = CNtpTime::Subtract(response->receiveTime, response->originateTime);
  const double inward = CNtpTime::Subtract(response->transmitTime, arrived);
  response->localClockOffset = (outward + inward) / 2;
  return true;
}

int CSntpClient::GetServerTime(std::string_view server, uint16_t port, SntpServerResponse* response) {
  CUdpSocket socket;
  if (!socket.Create() || !socket.Connect(server, port)) {
    m_LastError = errno;
    return 0;
  }
  uint8_t request[kRequestSize] = {kClientRequest};
  const CNtpTime sent = CNtpTime::Now();
  sent.ToNetwork(request + 40);
  if (socket.Send(request, sizeof(request)) != static_cast<int>(sizeof(request))) {
    m_LastError = errno;
    return 0;
  }

  // Replies that do not count are ignored while the time-out runs.
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(m_Timeout);
  bool ignoredReply = false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    bool readable = false;
    if (left <= 0 || !socket.WaitReadable(static_cast<uint32_t>(left), &readable)) {
      m_LastError = left <= 0 ? (ignoredReply ? EBADMSG : ETIMEDOUT) : errno;
      return 0;
    }
    if (!readable) continue;
    const CNtpTime arrived = CNtpTime::Now();
    uint8_t reply[kReplyCapacity] = {};
    const int size = socket.Receive(reply, sizeof(reply));
    if (size < 0) {
      m_LastError = errno;
      return 0;
    }
    if (ReadSntpReply(reply, size, sent, arrived, response)) return 1;
    ignoredReply = true;
  }
}
