#include "gui/panel_client.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace gui {

CPanelClient::~CPanelClient() { Close(); }

bool CPanelClient::Connect(const std::string& path) {
  Close();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof(address.sun_path)) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  m_Fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (m_Fd < 0) return false;
  if (connect(m_Fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    Close();
    return false;
  }
  return true;
}

void CPanelClient::Close() {
  if (m_Fd >= 0) close(m_Fd);
  m_Fd = -1;
  m_Received.clear();
}

std::string CPanelClient::Command(const std::string& line, int timeoutMs) {
  if (m_Fd < 0) return {};
  const std::string out = line + "\n";
  for (size_t sent = 0; sent < out.size();) {
    ssize_t n = send(m_Fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return {};
    sent += size_t(n);
  }
  return ReadLine(timeoutMs);
}

std::string CPanelClient::ReadLine(int timeoutMs) {
  if (m_Fd < 0) return {};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    size_t end = m_Received.find('\n');
    if (end != std::string::npos) {
      std::string answer = m_Received.substr(0, end);
      m_Received.erase(0, end + 1);
      return answer;
    }
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return {};
    pollfd p{m_Fd, POLLIN, 0};
    int ready = poll(&p, 1, int(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return {};
    char chunk[1024];
    ssize_t n = recv(m_Fd, chunk, sizeof(chunk), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return {};
    m_Received.append(chunk, size_t(n));
  }
}

}  // namespace gui
