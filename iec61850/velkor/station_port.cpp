#include "station_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ce/debug.h"

namespace {

void Log(const std::string& text) { ce::DebugOutput("[Velkor] station port: " + text + "\r\n"); }

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

bool CStationPort::Open(const std::string& path, Execute execute) {
  Close();
  sockaddr_un addr{};
  if (path.size() >= sizeof addr.sun_path) {
    Log("path too long: " + path);
    return false;
  }
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  ::unlink(path.c_str());
  m_Listen = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (m_Listen < 0 || ::bind(m_Listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(m_Listen, 4) != 0 || ::pipe2(m_Wake, O_CLOEXEC) != 0) {
    Log("cannot listen at " + path + ": " + std::strerror(errno));
    CloseFd(m_Listen);
    CloseFd(m_Wake[0]);
    CloseFd(m_Wake[1]);
    return false;
  }
  m_Path = path;
  m_Execute = std::move(execute);
  m_Thread = std::thread(&CStationPort::Run, this);
  return true;
}

void CStationPort::Close() {
  if (m_Listen < 0) return;
  const char stop = 0;
  [[maybe_unused]] ssize_t n = ::write(m_Wake[1], &stop, 1);
  m_Thread.join();
  CloseFd(m_Listen);
  CloseFd(m_Wake[0]);
  CloseFd(m_Wake[1]);
  ::unlink(m_Path.c_str());
}

void CStationPort::Run() {
  for (;;) {
    pollfd fds[2] = {{m_Listen, POLLIN, 0}, {m_Wake[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    const int client = ::accept4(m_Listen, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    Serve(client);
    ::close(client);
  }
}

void CStationPort::Serve(int client) {
  constexpr size_t kMaxLine = 4096;
  std::string pending;
  for (;;) {
    pollfd fds[2] = {{client, POLLIN, 0}, {m_Wake[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
    if (fds[1].revents) return;
    if (!fds[0].revents) continue;
    char buf[512];
    const ssize_t got = ::read(client, buf, sizeof buf);
    if (got <= 0) return;
    pending.append(buf, static_cast<size_t>(got));
    for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
      std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const std::string answer = m_Execute(line) + "\n";
      if (::send(client, answer.data(), answer.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(answer.size())) return;
    }
    if (pending.size() > kMaxLine) {
      const std::string answer = "error line too long\n";
      ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
      return;
    }
  }
}
