#include "lineport/line_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace lineport {

namespace {

constexpr size_t kChunk = 4096;  // bytes read from a client per round

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

std::string Duration(int ms) { return ms % 1000 ? std::to_string(ms) + " ms" : std::to_string(ms / 1000) + " s"; }

}  // namespace

bool CLineServer::Open(const std::string& path, const Limits& limits, Handler handler, Logger log, std::string* error) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof(address.sun_path)) {
    *error = "socket path too long: " + path;
    return false;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      *error = "not a socket: " + path;
      return false;
    }
    ::unlink(path.c_str());
  }
  auto fail = [&](const std::string& what) {
    *error = what + ": " + std::strerror(errno);
    Close();
    return false;
  };
  if (::pipe2(m_Wake, O_CLOEXEC) != 0) return fail("pipe");
  m_Listen = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (m_Listen < 0 || ::bind(m_Listen, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) return fail(path);
  m_Path = path;
  // Nobody can connect before listen, so the mode holds from the first connection on.
  if (::chmod(path.c_str(), 0600) != 0 || ::listen(m_Listen, static_cast<int>(limits.maxClients)) != 0)
    return fail(path);
  m_Limits = limits;
  m_Handler = std::move(handler);
  m_Log = std::move(log);
  m_Thread = std::thread(&CLineServer::Serve, this);
  return true;
}

void CLineServer::Close() {
  if (m_Thread.joinable()) {
    const char stop = 0;
    [[maybe_unused]] ssize_t n = ::write(m_Wake[1], &stop, 1);
    m_Thread.join();
  }
  for (Client& c : m_Clients) ::close(c.fd);
  m_Clients.clear();
  CloseFd(m_Listen);
  CloseFd(m_Wake[0]);
  CloseFd(m_Wake[1]);
  if (!m_Path.empty()) ::unlink(m_Path.c_str());
  m_Path.clear();
}

void CLineServer::Serve() {
  std::vector<pollfd> fds;
  for (;;) {
    Clock::time_point due = Clock::time_point::max();
    fds = {{m_Wake[0], POLLIN, 0}, {m_Listen, POLLIN, 0}};
    for (const Client& c : m_Clients) {
      fds.push_back({c.fd, static_cast<short>(!c.out.empty() ? POLLOUT : c.ended ? 0 : POLLIN), 0});
      due = std::min(due, Deadline(c));
    }
    int timeoutMs = -1;
    if (due != Clock::time_point::max()) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now()).count();
      timeoutMs = static_cast<int>(std::max<decltype(left)>(left, 0));
    }
    if (::poll(fds.data(), fds.size(), timeoutMs) < 0) {
      if (errno == EINTR) continue;
      m_Log(std::string("poll: ") + std::strerror(errno));
      return;
    }
    if (fds[0].revents) return;
    const Clock::time_point now = Clock::now();
    // Clients first: the indexes of fds match m_Clients until an accept adds one.
    for (size_t i = m_Clients.size(); i-- > 0;) {
      if (Step(m_Clients[i], fds[i + 2].revents, now)) continue;
      ::close(m_Clients[i].fd);
      m_Clients.erase(m_Clients.begin() + static_cast<long>(i));
      if (m_Refused) m_Log(std::to_string(m_Refused) + " connections refused");
      m_Refused = 0;
    }
    if (fds[1].revents & POLLIN) Accept(now);
  }
}

void CLineServer::Accept(Clock::time_point now) {
  for (;;) {
    const int fd = ::accept4(m_Listen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR) continue;
      return;  // none waiting any more, or a failure the next readiness tries again
    }
    if (m_Clients.size() < m_Limits.maxClients) {
      m_Clients.push_back({fd, {}, false, false, {}, now, now});
      continue;
    }
    const std::string refusal = std::string(kRefusal) + "\n";
    [[maybe_unused]] ssize_t n = ::send(fd, refusal.data(), refusal.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::close(fd);
    if (m_Refused++ == 0) m_Log("refusing connections: " + std::to_string(m_Clients.size()) + " clients served");
  }
}

bool CLineServer::Step(Client& client, short revents, Clock::time_point now) {
  if ((revents & POLLOUT) && !Flush(client, now)) return false;
  if ((revents & (POLLIN | POLLHUP | POLLERR)) && client.out.empty() && !client.ended) {
    char chunk[kChunk];
    const ssize_t n = ::recv(client.fd, chunk, sizeof(chunk), 0);
    if (n < 0 && errno != EINTR && errno != EAGAIN) return false;
    if (n == 0) client.ended = true;
    if (n > 0) {
      client.in.append(chunk, static_cast<size_t>(n));
      client.heard = now;
    }
  }
  if (!RunLines(client, now)) return false;
  if (client.out.empty() && client.ended) return false;
  if (now < Deadline(client)) return true;
  if (!client.out.empty())
    m_Log("dropped a client that took none of its answers for " + Duration(m_Limits.stallMs) + " (" +
          std::to_string(client.out.size()) + " bytes waiting)");
  else m_Log("closed a client idle for " + Duration(m_Limits.idleMs));
  return false;
}

bool CLineServer::RunLines(Client& client, Clock::time_point now) {
  while (client.out.empty()) {
    const size_t end = client.in.find('\n');
    if (end == std::string::npos) {
      if (client.overlong) client.in.clear();
      if (client.in.size() <= m_Limits.maxLine) return true;
      client.overlong = true;
      client.in.clear();
      client.out = std::string(kLineTooLong) + "\n";
    } else {
      std::string line = client.in.substr(0, end);
      client.in.erase(0, end + 1);
      if (std::exchange(client.overlong, false)) continue;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      client.out = (line.size() > m_Limits.maxLine ? std::string(kLineTooLong) : m_Handler(line)) + "\n";
      now = Clock::now();  // the handler may have taken a while
    }
    client.taken = now;
    if (!Flush(client, now)) return false;
  }
  return true;
}

bool CLineServer::Flush(Client& client, Clock::time_point now) {
  while (!client.out.empty()) {
    const ssize_t n = ::send(client.fd, client.out.data(), client.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      client.out.erase(0, static_cast<size_t>(n));
      client.taken = now;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
  return true;
}

CLineServer::Clock::time_point CLineServer::Deadline(const Client& client) const {
  if (!client.out.empty()) return client.taken + std::chrono::milliseconds(m_Limits.stallMs);
  if (m_Limits.idleMs > 0 && !client.ended) return client.heard + std::chrono::milliseconds(m_Limits.idleMs);
  return Clock::time_point::max();
}

}  // namespace lineport
