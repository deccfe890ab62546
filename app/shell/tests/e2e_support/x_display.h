// An X server of the test's own (Xvfb, no window manager) for the desktop back-end, and what a
// user does with the instrument's window there: find it, look at it, close it.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

struct _XDisplay;

namespace e2e {

class CXvfb {
 public:
  // Starts the server in a process group of its own, its output to `logPath`, and connects.
  explicit CXvfb(const std::string& logPath);
  // Disconnects, ends the server and reaps it.
  ~CXvfb();
  CXvfb(const CXvfb&) = delete;
  CXvfb& operator=(const CXvfb&) = delete;

  bool Ok() const { return m_X != nullptr; }
  // The value of DISPLAY for the programs (":N").
  const std::string& Display() const { return m_Display; }
  // The top-level window of that title, or 0.
  unsigned long FindWindow(const std::string& title) const;
  // Asks the window to close (WM_DELETE_WINDOW), as a window manager's close button does.
  bool CloseWindow(unsigned long window) const;
  // The pixels (0x00RRGGBB) of the window's area from its top left corner, row by row; empty
  // when the window cannot be read.
  std::vector<uint32_t> WindowPixels(unsigned long window, int width, int height) const;

 private:
  pid_t m_Pid = -1;
  std::string m_Display;
  _XDisplay* m_X = nullptr;
};

}  // namespace e2e
