// The responder over real UDP sockets on loopback: the transport on a free port, a peer that
// sends from its own port and listens for replies on another.
#include "transport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>

#include "discovery_fixture.h"
#include "discovery_service.h"

namespace {

constexpr int kWaitMs = 5000;  // bound of every wait; a healthy exchange takes microseconds

class UdpSocket {
 public:
  UdpSocket() : m_Fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in local = Loopback(0);
    EXPECT_EQ(::bind(m_Fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)), 0);
  }
  ~UdpSocket() { ::close(m_Fd); }
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  static sockaddr_in Loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
  }
  uint16_t Port() const {
    sockaddr_in a{};
    socklen_t size = sizeof(a);
    ::getsockname(m_Fd, reinterpret_cast<sockaddr*>(&a), &size);
    return ntohs(a.sin_port);
  }
  void SendTo(uint16_t port, const std::string& bytes) {
    sockaddr_in to = Loopback(port);
    ASSERT_EQ(::sendto(m_Fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to)),
              static_cast<ssize_t>(bytes.size()));
  }
  // The next datagram, or none within the bound.
  std::optional<std::string> Receive() {
    pollfd p{m_Fd, POLLIN, 0};
    if (::poll(&p, 1, kWaitMs) != 1) return std::nullopt;
    char buf[4096];
    ssize_t n = ::recv(m_Fd, buf, sizeof(buf), 0);
    if (n < 0) return std::nullopt;
    return std::string(buf, static_cast<size_t>(n));
  }
  int Fd() const { return m_Fd; }

 private:
  int m_Fd;
};

const std::string kReplyHead =
    "respone=are you pqdevice?;IpCount=1;ipaddress0=192.168.1.10;mask0=255.255.255.0;"
    "gateway0=192.168.1.1;";

class TransportTest : public DiscoveryFixture {
 protected:
  void SetUp() override {
    DiscoveryFixture::SetUp();
    m_Service.Create();
    m_Transport.emplace(&m_Service, 0, m_Replies.Port());
    ASSERT_TRUE(m_Transport->Open());
    ASSERT_NE(m_Transport->LocalPort(), 0);
  }
  // Sends the datagram and lets the transport serve it.
  void Exchange(const std::string& bytes) {
    m_Sender.SendTo(m_Transport->LocalPort(), bytes);
    ASSERT_TRUE(m_Transport->ServeOne(kWaitMs));
  }
  // The reply to `bytes`, or none: a marked request follows, and the first reply to arrive
  // shows whether `bytes` was answered.
  std::optional<std::string> ReplyTo(const std::string& bytes) {
    WriteDisconfig({{"seq", "1"}});
    Exchange(bytes);
    WriteDisconfig({{"seq", "2"}});
    Exchange("are you pqdevice?");
    std::optional<std::string> first = m_Replies.Receive();
    EXPECT_TRUE(first.has_value());
    if (!first || *first == kReplyHead + "seq=2;") return std::nullopt;
    EXPECT_EQ(m_Replies.Receive(), kReplyHead + "seq=2;");
    return first;
  }

  UdpSocket m_Sender;
  UdpSocket m_Replies;
  DiscoveryService m_Service;
  std::optional<CTransportEthernet> m_Transport;
};

TEST_F(TransportTest, AnswersOnTheReplyPortNotTheSendersPort) {
  WriteDisconfig({{"Name", "PQ-1"}, {"Model", "KX420"}});
  Exchange("are you pqdevice?");
  EXPECT_EQ(m_Replies.Receive(), kReplyHead + "Model=KX420;Name=PQ-1;");
  char byte;
  EXPECT_EQ(::recv(m_Sender.Fd(), &byte, 1, MSG_DONTWAIT), -1);
}

TEST_F(TransportTest, Datagrams) {
  struct Case {
    const char* what;
    std::string bytes;
    bool answered;
  };
  std::string gbkLead;
  ASSERT_TRUE(ce::Utf8ToGbk("丂", &gbkLead));
  const std::string command = "are you pqdevice?";
  const Case kCases[] = {
      {"command", command, true},
      {"text around the command", "hello " + command + " bye", true},
      {"capital first letter", "Are you pqdevice?", false},
      {"empty", "", false},
      {"binary, not GBK", std::string("\xFF\x00\xFE", 3) + command, false},
      {"GBK text before the command", gbkLead + command, true},
      {"1023 bytes", command + std::string(1023 - command.size(), 'x'), true},
      {"1024 bytes without zero", command + std::string(1024 - command.size(), 'x'), false},
      {"1024 bytes with a zero", command + '\0' + std::string(1023 - command.size(), '\xFF'), true},
      {"longer than 1024 bytes", command + '\0' + std::string(3000, 'x'), false},
      {"command after a zero", std::string(1, '\0') + command, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::optional<std::string> reply = ReplyTo(c.bytes);
    EXPECT_EQ(reply.has_value(), c.answered);
    if (reply) {
      EXPECT_EQ(*reply, kReplyHead + "seq=1;");
    }
  }
}

TEST_F(TransportTest, ReplyWithoutRoomInTheSendBufferIsNotSent) {
  // 600 Chinese characters fit the reply's 1023 units but take 1200 bytes in GBK.
  std::string name;
  for (int i = 0; i < 600; ++i) name += "设";
  WriteDisconfig({{"Name", name}});
  Exchange("are you pqdevice?");
  EXPECT_NE(m_Debug.find("not sent"), std::string::npos) << m_Debug;
  WriteDisconfig({{"seq", "2"}});
  Exchange("are you pqdevice?");
  EXPECT_EQ(m_Replies.Receive(), kReplyHead + "seq=2;");
}

TEST_F(TransportTest, PortInUseFailsToOpen) {
  CTransportEthernet second(&m_Service, m_Transport->LocalPort(), m_Replies.Port());
  m_Debug.clear();
  EXPECT_FALSE(second.Open());
  EXPECT_EQ(second.LocalPort(), 0);
  EXPECT_EQ(m_Debug, "bind socket failed.\n");
}

}  // namespace
