// CSntpClient against chronyd serving on 127.0.0.1, and against a small responder in the test
// for the replies that must not count.
#include "core/sntp_client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "chrony_server.h"
#include "loopback_port.h"
#include "temp_device_dir.h"

namespace {

using Packet = std::vector<uint8_t>;

// Seconds between the device clock and the machine clock.
double DeviceClockAhead() {
  const double machine =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() + 2208988800.0;
  const CNtpTime device = CNtpTime::Now();
  return static_cast<double>(device.Seconds()) + device.Fraction() / 4294967296.0 - machine;
}

// Answers each request with the packets `reply` makes of it.
class Responder {
 public:
  explicit Responder(std::function<std::vector<Packet>(const Packet&)> reply) : m_Reply(std::move(reply)) {
    m_Socket = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    bind(m_Socket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    getsockname(m_Socket, reinterpret_cast<sockaddr*>(&address), &length);
    m_Port = ntohs(address.sin_port);
    m_Thread = std::thread([this] { Run(); });
  }
  ~Responder() {
    m_Stop = true;
    m_Thread.join();
    close(m_Socket);
  }
  uint16_t Port() const { return m_Port; }

 private:
  void Run() {
    while (!m_Stop) {
      pollfd p{m_Socket, POLLIN, 0};
      if (poll(&p, 1, 50) != 1) continue;
      Packet request(68);
      sockaddr_in from{};
      socklen_t length = sizeof(from);
      const ssize_t n =
          recvfrom(m_Socket, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
      if (n <= 0) continue;
      request.resize(static_cast<size_t>(n));
      for (const Packet& packet : m_Reply(request))
        sendto(m_Socket, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&from), length);
    }
  }

  std::function<std::vector<Packet>(const Packet&)> m_Reply;
  int m_Socket = -1;
  uint16_t m_Port = 0;
  std::atomic<bool> m_Stop{false};
  std::thread m_Thread;
};

constexpr double kServerAhead = 100.25;

// A synchronised server's reply whose clock is kServerAhead seconds ahead of the client's.
Packet ServerReply(const Packet& request) {
  Packet reply(48, 0);
  reply[0] = 0x24;  // leap indicator 0, version 4, mode 4
  reply[1] = 2;
  std::copy(request.begin() + 40, request.begin() + 48, reply.begin() + 24);
  const CNtpTime server = CNtpTime::AddSeconds(CNtpTime::FromNetwork(request.data() + 40), kServerAhead);
  server.ToNetwork(reply.data() + 32);
  server.ToNetwork(reply.data() + 40);
  return reply;
}

class SntpClientTest : public ::testing::Test {
 protected:
  TempDeviceDir m_Device;
};

TEST_F(SntpClientTest, ReadsTheOffsetFromChrony) {
  CChronyServer chrony;
  ASSERT_TRUE(chrony.Start()) << chrony.Log();
  const uint16_t port = static_cast<uint16_t>(chrony.Port());
  CSntpClient client;
  SntpServerResponse response;
  ASSERT_EQ(1, client.GetServerTime("127.0.0.1", port, &response)) << client.GetLastError();
  EXPECT_NEAR(0.0, response.localClockOffset + DeviceClockAhead(), 0.2);

  // With the device clock an hour behind, the offset says so.
  ASSERT_TRUE(ce::SetSystemTime(CNtpTime::AddSeconds(CNtpTime::Now(), -3600).ToSystemTime()));
  ASSERT_EQ(1, client.GetServerTime("127.0.0.1", port, &response)) << client.GetLastError();
  EXPECT_NEAR(3600.0, response.localClockOffset, 0.2);
  const double roundTrip = CNtpTime::Subtract(response.destinationTime, response.originateTime);
  EXPECT_GE(roundTrip, 0.0);
  EXPECT_LE(roundTrip, 1.0);
}

TEST_F(SntpClientTest, AcceptsOnlyAServerReplyToItsRequest) {
  struct Case {
    const char* name;
    std::function<std::vector<Packet>(const Packet&)> reply;
    int result;
    int error;
  };
  auto mutated = [](std::function<void(Packet&)> change) {
    return [change](const Packet& request) {
      Packet reply = ServerReply(request);
      change(reply);
      return std::vector<Packet>{reply};
    };
  };
  const Case cases[] = {
      {"valid", mutated([](Packet&) {}), 1, 0},
      {"68 bytes", mutated([](Packet& r) { r.resize(68, 0); }), 1, 0},
      {"client mode", mutated([](Packet& r) { r[0] = 0x23; }), 0, EBADMSG},
      {"broadcast mode", mutated([](Packet& r) { r[0] = 0x25; }), 0, EBADMSG},
      {"not synchronised", mutated([](Packet& r) { r[0] = 0xE4; }), 0, EBADMSG},
      {"stratum 0", mutated([](Packet& r) { r[1] = 0; }), 0, EBADMSG},
      {"stratum 16", mutated([](Packet& r) { r[1] = 16; }), 0, EBADMSG},
      {"other originate", mutated([](Packet& r) { r[31] ^= 1; }), 0, EBADMSG},
      {"zero transmit", mutated([](Packet& r) { std::fill(r.begin() + 40, r.end(), 0); }), 0, EBADMSG},
      {"47 bytes", mutated([](Packet& r) { r.resize(47); }), 0, EBADMSG},
      {"empty", [](const Packet&) { return std::vector<Packet>{Packet{}}; }, 0, EBADMSG},
      {"no reply", [](const Packet&) { return std::vector<Packet>{}; }, 0, ETIMEDOUT},
      {"spoofed, then the real one",
       [](const Packet& request) {
         Packet spoofed = ServerReply(request);
         spoofed[31] ^= 1;
         return std::vector<Packet>{spoofed, ServerReply(request)};
       },
       1, 0},
  };
  for (const Case& c : cases) {
    Responder responder(c.reply);
    CSntpClient client;
    client.SetTimeout(300);
    SntpServerResponse response;
    EXPECT_EQ(c.result, client.GetServerTime("127.0.0.1", responder.Port(), &response)) << c.name;
    if (c.result == 1) EXPECT_NEAR(kServerAhead, response.localClockOffset, 0.2) << c.name;
    else EXPECT_EQ(c.error, client.GetLastError()) << c.name;
  }
}

TEST_F(SntpClientTest, ResolvesHostNamesAndReportsRefusal) {
  Responder responder([](const Packet& request) { return std::vector<Packet>{ServerReply(request)}; });
  CSntpClient client;
  SntpServerResponse response;
  EXPECT_EQ(1, client.GetServerTime("localhost", responder.Port(), &response));

  // Nobody listens: the refusal ends the wait at once.
  const uint16_t closed = static_cast<uint16_t>(FreeLoopbackPort(SOCK_DGRAM));
  EXPECT_EQ(0, client.GetServerTime("127.0.0.1", closed, &response));
  EXPECT_EQ(ECONNREFUSED, client.GetLastError());
}

}  // namespace
