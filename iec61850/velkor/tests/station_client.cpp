#include "station_client.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "ce/paths.h"

StationClient::StationClient() {
  const std::string path = ce::RuntimeDir() + "iec61850";
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  m_Fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (m_Fd >= 0 && ::connect(m_Fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(m_Fd);
    m_Fd = -1;
  }
}

StationClient::~StationClient() {
  if (m_Fd >= 0) ::close(m_Fd);
}

std::string StationClient::ReadLine() {
  for (;;) {
    const size_t end = m_Pending.find('\n');
    if (end != std::string::npos) {
      std::string line = m_Pending.substr(0, end);
      m_Pending.erase(0, end + 1);
      return line;
    }
    pollfd fd{m_Fd, POLLIN, 0};
    if (::poll(&fd, 1, 30000) <= 0) return "";
    char buf[4096];
    const ssize_t got = ::read(m_Fd, buf, sizeof buf);
    if (got <= 0) return "";
    m_Pending.append(buf, static_cast<size_t>(got));
  }
}

std::string StationClient::Ask(const std::string& line) {
  if (m_Fd < 0) return "";
  const std::string text = line + "\n";
  if (::send(m_Fd, text.data(), text.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(text.size())) return "";
  return ReadLine();
}

std::vector<std::string> StationClient::Reports() {
  std::vector<std::string> out;
  const int count = std::atoi(Ask("reports").c_str());
  for (int i = 0; i < count; ++i) out.push_back(ReadLine());
  return out;
}
