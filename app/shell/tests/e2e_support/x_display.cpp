#include "x_display.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace e2e {

namespace {

constexpr int kStartMs = 20000;

// The display number Xvfb writes to `fd` once it accepts clients; -1 after the time-out.
int ReadDisplayNumber(int fd) {
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartMs);
  while (text.find('\n') == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0) return -1;
    char buf[32];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return -1;
    text.append(buf, size_t(n));
  }
  return std::stoi(text);
}

}  // namespace

CXvfb::CXvfb(const std::string& logPath) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return;
  if (pipeFds[1] == 3) fcntl(3, F_SETFD, 0);  // dup2 onto itself would keep close-on-exec
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 3);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  char* argv[] = {const_cast<char*>("Xvfb"),      const_cast<char*>("-displayfd"),  const_cast<char*>("3"),
                  const_cast<char*>("-nolisten"), const_cast<char*>("tcp"),         const_cast<char*>("-screen"),
                  const_cast<char*>("0"),         const_cast<char*>("1024x768x24"), nullptr};
  if (posix_spawnp(&m_Pid, "Xvfb", &actions, &attr, argv, environ) != 0) m_Pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  close(pipeFds[1]);
  const int number = m_Pid > 0 ? ReadDisplayNumber(pipeFds[0]) : -1;
  close(pipeFds[0]);
  if (number < 0) return;
  m_Display = ":" + std::to_string(number);
  m_X = XOpenDisplay(m_Display.c_str());
}

CXvfb::~CXvfb() {
  if (m_X) XCloseDisplay(m_X);
  if (m_Pid <= 0) return;
  kill(-m_Pid, SIGTERM);
  int status = 0;
  waitpid(m_Pid, &status, 0);
}

unsigned long CXvfb::FindWindow(const std::string& title) const {
  if (!m_X) return 0;
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(m_X, DefaultRootWindow(m_X), &root, &parent, &children, &count)) return 0;
  ::Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(m_X, children[i], &name) && name) {
      if (title == name) found = children[i];
      XFree(name);
    }
  }
  if (children) XFree(children);
  return found;
}

bool CXvfb::CloseWindow(unsigned long window) const {
  if (!m_X || !window) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(m_X, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(XInternAtom(m_X, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  const bool sent = XSendEvent(m_X, window, False, NoEventMask, &event) != 0;
  XFlush(m_X);
  return sent;
}

std::vector<uint32_t> CXvfb::WindowPixels(unsigned long window, int width, int height) const {
  if (!m_X || !window) return {};
  XImage* image = XGetImage(m_X, window, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
  if (!image) return {};
  std::vector<uint32_t> pixels;
  pixels.reserve(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels.push_back(uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF);
  XDestroyImage(image);
  return pixels;
}

}  // namespace e2e
