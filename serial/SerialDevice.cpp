/*
 * Moves bytes between a tty descriptor and the caller's buffers under millisecond limits. The
 * descriptor is non-blocking, so reads and writes here wait in poll and then transfer whatever the
 * driver can take or give. Both loops fix their overall deadline once at entry, while the gap
 * limit of a read restarts with each batch of bytes. Nothing is stored between calls: descriptor
 * and time-outs come from the caller.
 */
#include "SerialDevice.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

// Rounds up, so 0.4 ms left counts as 1 and a loop does not give up early; zero or less means the
// moment has passed.
int64_t MsUntil(Clock::time_point t) { return std::chrono::ceil<std::chrono::milliseconds>(t - Clock::now()).count(); }

// Total limit of one transfer, or time_point::max() when switched off.
Clock::time_point Deadline(Clock::time_point start, uint32_t multiplier, uint32_t constant, size_t length) {
  // Widened to 64 bits before multiplying. A 20-byte write at 10 ms per byte plus 1000 gives 1200
  // ms.
  const uint64_t ms = uint64_t{multiplier} * length + constant;
  if (ms == 0) return Clock::time_point::max();
  return start + std::chrono::milliseconds(ms);
}

}  // namespace

int OpenSerialDevice(const std::string& path, std::string* error) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = std::strerror(errno);
    return -1;
  }
  struct stat st {};
  // The lock comes before TIOCEXCL, so a device locked by another holder is reported as in use
  // without its exclusive flag being touched.
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || !isatty(fd)) {
    *error = "not a serial device";
  } else if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    *error = errno == EWOULDBLOCK ? "in use" : std::strerror(errno);
  } else if (ioctl(fd, TIOCEXCL) != 0) {
    *error = std::strerror(errno);
  } else {
    return fd;
  }
  close(fd);
  return -1;
}

void CloseSerialDevice(int fd) {
  ioctl(fd, TIOCNXCL);
  close(fd);
}

size_t ReadSerial(int fd, int stopFd, unsigned char* buffer, size_t length, const SerialTimeouts& timeouts) {
  const auto total = Deadline(Clock::now(), timeouts.readTotalMultiplier, timeouts.readTotalConstant, length);
  const auto interval = std::chrono::milliseconds(timeouts.readInterval);
  Clock::time_point lastByte{};
  bool lineDown = false;
  size_t got = 0;
  while (got < length) {
    auto until = total;
    // The gap limit can shorten the wait but not extend it past the total, and it has no effect
    // before the first byte.
    if (got > 0 && timeouts.readInterval != 0) until = std::min(until, lastByte + interval);
    int waitMs = -1;
    if (until != Clock::time_point::max()) {
      const int64_t ms = MsUntil(until);
      if (ms <= 0) break;
      waitMs = static_cast<int>(std::min<int64_t>(ms, 60000));
    }
    // poll skips negative descriptors, so a missing stop event or a line that went down drops out
    // while the time-out still runs.
    pollfd fds[2] = {{stopFd, POLLIN, 0}, {lineDown ? -1 : fd, POLLIN, 0}};
    const int n = poll(fds, 2, waitMs);
    if (n < 0 && errno != EINTR) break;
    if (n <= 0) continue;
    // The stop event is looked at before the data, so bytes that arrive with it stay in the
    // driver's queue.
    if (fds[0].revents & POLLIN) break;
    if (fds[1].revents & POLLIN) {
      const ssize_t r = read(fd, buffer + got, length - got);
      if (r > 0) {
        got += static_cast<size_t>(r);
        lastByte = Clock::now();
        continue;
      }
      if (r < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      lineDown = true;  // EOF or an error: wait out the time-out as on a silent line
    } else if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      lineDown = true;
    }
    // Bytes already read are returned at once; with none, the loop keeps waiting for the stop
    // event or the deadline.
    if (lineDown && got > 0) break;
  }
  return got;
}

bool WriteSerial(int fd, const unsigned char* data, size_t length, const SerialTimeouts& timeouts) {
  const auto total = Deadline(Clock::now(), timeouts.writeTotalMultiplier, timeouts.writeTotalConstant, length);
  size_t done = 0;
  while (done < length) {
    const ssize_t w = write(fd, data + done, length - done);
    if (w > 0) {
      done += static_cast<size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    // EAGAIN means the output queue is full, so the loop waits for room until the deadline.
    if (w < 0 && errno != EAGAIN) return false;
    int waitMs = -1;
    if (total != Clock::time_point::max()) {
      const int64_t ms = MsUntil(total);
      if (ms <= 0) {
        errno = ETIMEDOUT;
        return false;
      }
      waitMs = static_cast<int>(std::min<int64_t>(ms, 60000));
    }
    pollfd pfd{fd, POLLOUT, 0};
    if (poll(&pfd, 1, waitMs) < 0 && errno != EINTR) return false;
    if (pfd.revents & (POLLERR | POLLHUP | POLLNVAL)) {
      errno = EIO;
      return false;
    }
  }
  return true;
}

void DiscardInput(int fd) { tcflush(fd, TCIFLUSH); }

void DiscardInputAndOutput(int fd) { tcflush(fd, TCIOFLUSH); }
