// A raw client of a line port for tests: what it sends and when it reads is up to the test, so
// it can behave as a client that never reads or never speaks.
#pragma once
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

namespace lineport::test {

inline constexpr int kDefaultWaitMs = 20000;

class CLineClient {
 public:
  // Connects to the socket at `path`; Connected() tells whether anybody listened.
  explicit CLineClient(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    m_Fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_Fd >= 0 && ::connect(m_Fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
      ::close(m_Fd);
      m_Fd = -1;
    }
  }
  ~CLineClient() {
    if (m_Fd >= 0) ::close(m_Fd);
  }
  CLineClient(const CLineClient&) = delete;
  CLineClient& operator=(const CLineClient&) = delete;

  bool Connected() const { return m_Fd >= 0; }
  int Fd() const { return m_Fd; }
  // Sends all of `text`, waiting for room; false when the connection failed.
  bool Send(const std::string& text) {
    for (size_t sent = 0; sent < text.size();) {
      const ssize_t n = ::send(m_Fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      sent += static_cast<size_t>(n);
    }
    return true;
  }
  // Sends `line` over and over, reading nothing, until the port takes no more for `quietMs`:
  // true then, false when the connection failed first.
  bool SendUntilRefused(const std::string& line, int quietMs = 1000) {
    const std::string text = line + "\n";
    for (size_t at = 0;;) {
      const ssize_t n = ::send(m_Fd, text.data() + at, text.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        at = (at + static_cast<size_t>(n)) % text.size();
        continue;
      }
      if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
      pollfd p{m_Fd, POLLOUT, 0};
      if (::poll(&p, 1, quietMs) == 0) return true;
    }
  }
  // The next line; "<end>" when the port closed, "<none>" when nothing came in time.
  std::string ReadLine(int timeoutMs = kDefaultWaitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      const size_t end = m_Received.find('\n');
      if (end != std::string::npos) {
        std::string line = m_Received.substr(0, end);
        m_Received.erase(0, end + 1);
        return line;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      pollfd p{m_Fd, POLLIN, 0};
      if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) return "<none>";
      char chunk[65536];
      const ssize_t n = ::recv(m_Fd, chunk, sizeof(chunk), 0);
      if (n <= 0) return "<end>";
      m_Received.append(chunk, static_cast<size_t>(n));
    }
  }
  std::string Ask(const std::string& line, int timeoutMs = kDefaultWaitMs) {
    return Send(line + "\n") ? ReadLine(timeoutMs) : "<end>";
  }
  // Reads and drops everything until the port closes; false when it did not close in time.
  bool ReadToEnd(int timeoutMs = kDefaultWaitMs) {
    m_Received.clear();
    for (std::string line; (line = ReadLine(timeoutMs)) != "<end>";)
      if (line == "<none>") return false;
    return true;
  }

 private:
  int m_Fd = -1;
  std::string m_Received;
};

}  // namespace lineport::test
