#include "panel_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "desktop_state.h"
#include "gui/backend.h"
#include "gui/desktop.h"

namespace gui {

namespace {

constexpr size_t kMaxLine = 4096;

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  size_t at = 0;
  while ((at = line.find_first_not_of(" \t", at)) != std::string::npos) {
    size_t end = line.find_first_of(" \t", at);
    if (end == std::string::npos) end = line.size();
    words.push_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

bool ParseInt(const std::string& text, int* out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, *out);
  return ec == std::errc() && ptr == end;
}

// The text after the command word, without surrounding blanks (paths may hold spaces).
std::string Rest(const std::string& line, const std::string& word) {
  size_t at = line.find(word) + word.size();
  size_t first = line.find_first_not_of(" \t", at);
  if (first == std::string::npos) return {};
  size_t last = line.find_last_not_of(" \t");
  return line.substr(first, last - first + 1);
}

void SendAll(int fd, const std::string& text) {
  size_t sent = 0;
  while (sent < text.size()) {
    ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    sent += size_t(n);
  }
}

}  // namespace

CPanelPort::CPanelPort(DesktopState& state, CDesktop& desktop, IFrontPanel* panel)
    : m_State(state), m_Desktop(desktop), m_Panel(panel) {}

bool CPanelPort::Open(const std::string& path, std::string* error) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof(address.sun_path)) {
    *error = "socket path too long: " + path;
    return false;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  // A socket left by an earlier run is replaced; anything else at the path is kept.
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      *error = "not a socket: " + path;
      return false;
    }
    unlink(path.c_str());
  }
  if (pipe2(m_Wake, O_CLOEXEC) != 0) {
    *error = std::strerror(errno);
    return false;
  }
  m_Listen = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (m_Listen < 0 || bind(m_Listen, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  m_Path = path;
  if (chmod(path.c_str(), 0600) != 0 || listen(m_Listen, 8) != 0) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  m_Thread = std::thread([this] { Serve(); });
  return true;
}

CPanelPort::~CPanelPort() {
  if (m_Thread.joinable()) {
    const char byte = 'E';
    [[maybe_unused]] ssize_t n = write(m_Wake[1], &byte, 1);
    m_Thread.join();
  }
  for (Client& c : m_Clients) close(c.fd);
  for (int fd : {m_Listen, m_Wake[0], m_Wake[1]})
    if (fd >= 0) close(fd);
  if (!m_Path.empty()) unlink(m_Path.c_str());
}

void CPanelPort::Serve() {
  for (;;) {
    std::vector<pollfd> fds{{m_Wake[0], POLLIN, 0}, {m_Listen, POLLIN, 0}};
    for (const Client& c : m_Clients) fds.push_back({c.fd, POLLIN, 0});
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents) return;
    // Clients first: the indexes of fds match m_Clients before an accept adds one.
    for (size_t i = m_Clients.size(); i-- > 0;) {
      if (!fds[i + 2].revents || Receive(m_Clients[i])) continue;
      close(m_Clients[i].fd);
      m_Clients.erase(m_Clients.begin() + long(i));
    }
    if (fds[1].revents & POLLIN) {
      int fd = accept4(m_Listen, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) m_Clients.push_back({fd, {}, false});
    }
  }
}

bool CPanelPort::Receive(Client& client) {
  char chunk[4096];
  ssize_t n = recv(client.fd, chunk, sizeof(chunk), 0);
  if (n < 0 && errno == EINTR) return true;
  if (n <= 0) return false;
  for (ssize_t i = 0; i < n; ++i) {
    if (chunk[i] != '\n') {
      if (client.overlong) continue;
      if (client.pending.size() < kMaxLine) {
        client.pending += chunk[i];
        continue;
      }
      client.overlong = true;
      client.pending.clear();
      SendAll(client.fd, "error line too long\n");
      continue;
    }
    if (client.overlong) {
      client.overlong = false;
      continue;
    }
    std::string line = std::move(client.pending);
    client.pending.clear();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    SendAll(client.fd, Execute(line) + "\n");
  }
  return true;
}

std::string CPanelPort::Execute(const std::string& line) {
  const std::vector<std::string> words = Words(line);
  if (words.empty()) return "error empty command";
  const std::string& command = words[0];
  const std::string kStopped = "error the desktop stopped";
  auto arity = [&](size_t n) { return words.size() == n; };

  if (command == "key") {
    int code = 0;
    if (!arity(3) || (words[1] != "down" && words[1] != "up" && words[1] != "press"))
      return "error usage: key down|up|press <code>";
    if (!ParseInt(words[2], &code) || !IsFrontPanelKey(uint32_t(code)))
      return "error not a front-panel key: " + words[2];
    const bool down = words[1] != "up", up = words[1] != "down";
    return m_State.CallOnUiThread(
               [&] {
                 if (down) m_Desktop.InjectKey(uint32_t(code), true);
                 if (up) m_Desktop.InjectKey(uint32_t(code), false);
               },
               false)
               ? "ok"
               : kStopped;
  }
  if (command == "touch") {
    int x = 0, y = 0;
    if (!arity(3) || !ParseInt(words[1], &x) || !ParseInt(words[2], &y)) return "error usage: touch <x> <y>";
    if (x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight)
      return "error outside the screen: " + words[1] + " " + words[2];
    return m_State.CallOnUiThread(
               [&] {
                 m_Desktop.InjectTouch({x, y}, TouchAction::Down);
                 m_Desktop.InjectTouch({x, y}, TouchAction::Up);
               },
               false)
               ? "ok"
               : kStopped;
  }
  if (command == "input") {
    int index = 0;
    if (!arity(3) || !ParseInt(words[1], &index) || (words[2] != "on" && words[2] != "off"))
      return "error usage: input <n> on|off";
    if (index < 0 || index > 1) return "error no digital input " + words[1];
    if (!m_Panel) return "error no front panel";
    return m_State.CallOnUiThread([&] { m_Panel->SetInput(index, words[2] == "on"); }, false) ? "ok" : kStopped;
  }
  if (command == "lamps" || command == "relays") {
    if (!arity(1)) return "error usage: " + command;
    if (!m_Panel) return "error no front panel";
    std::string bits;
    const bool lamps = command == "lamps";
    if (!m_State.CallOnUiThread(
            [&] {
              for (int i = 0; i < (lamps ? 6 : 2); ++i)
                bits += (lamps ? m_Panel->GetLamp(i) : m_Panel->GetRelay(i)) ? '1' : '0';
            },
            false))
      return kStopped;
    return "ok " + bits;
  }
  if (command == "snapshot") {
    const std::string path = Rest(line, command);
    if (path.empty() || path[0] != '/') return "error usage: snapshot <absolute path>.png";
    bool saved = false;
    if (!m_State.CallOnUiThread([&] { saved = m_Desktop.Frame().SavePng(path); }, true)) return kStopped;
    return saved ? "ok" : "error cannot write " + path;
  }
  if (command == "idle") {
    if (!arity(1)) return "error usage: idle";
    return m_State.CallOnUiThread([] {}, true) ? "ok" : kStopped;
  }
  return "error unknown command: " + command;
}

}  // namespace gui
