// Kept apart from <termios.h>: termios2 comes from the kernel headers, which clash with it.
#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <ce/paths.h>

#include <cerrno>
#include <cstdio>

#include "MbPort.h"
#include "MbRtu.h"
#include "SerialPortMap.h"

namespace {

constexpr size_t kBufferSize = 256;
// A read that sees nothing ends after this time (the read total constant).
constexpr int kReadTotalMs = 50;

struct Port {
  int fd = -1;
  bool receiveEnabled = false;
  bool transmitEnabled = false;
  uint8_t buffer[kBufferSize] = {};
  size_t receivePos = 0;
  size_t transmitCount = 0;
  int intervalMs = 1;
};
Port g_Port;

// Raw binary line, 8N1 style, no flow control, reads never block inside the driver.
bool SetLine(int fd, uint32_t baudRate, uint8_t dataBits, uint8_t parity) {
  termios2 tio{};
  if (ioctl(fd, TCGETS2, &tio) != 0) return false;
  tio.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK | IGNPAR);
  tio.c_oflag &= ~OPOST;
  tio.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | CBAUD | (CBAUD << IBSHIFT));
  tio.c_cflag |= CREAD | CLOCAL | (dataBits == 7 ? CS7 : CS8) | BOTHER | (BOTHER << IBSHIFT);
  if (parity != 0) {
    tio.c_cflag |= PARENB | (parity == 1 ? PARODD : 0);
    tio.c_iflag |= INPCK;
  }
  tio.c_ispeed = baudRate;
  tio.c_ospeed = baudRate;
  if (ioctl(fd, TCSETS2, &tio) != 0) return false;
  // DTR and RTS on; a pty has no modem lines.
  int lines = TIOCM_DTR | TIOCM_RTS;
  return ioctl(fd, TIOCMBIS, &lines) == 0 || errno == ENOTTY || errno == EINVAL;
}

bool WaitReadable(int fd, int timeoutMs) {
  pollfd pfd{fd, POLLIN, 0};
  int n;
  do {
    n = poll(&pfd, 1, timeoutMs);
  } while (n < 0 && errno == EINTR);
  return n > 0;
}

// Reads a burst from a readable line: bytes until `intervalMs` of silence or `size` bytes.
// -1 on error (errno set); a line that is readable but gives nothing has hung up (EIO).
ssize_t ReadBurst(int fd, uint8_t* data, size_t size, int intervalMs) {
  size_t got = 0;
  do {
    const ssize_t n = read(fd, data + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0 && got == 0) {
      errno = EIO;
      return -1;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  } while (got < size && WaitReadable(fd, intervalMs));
  return static_cast<ssize_t>(got);
}

}  // namespace

bool MbPortSerialInit(uint8_t port, uint32_t baudRate, uint8_t dataBits, uint8_t parity) {
  if (parity > 2 || (dataBits != 7 && dataBits != 8)) return false;
  char name[8];
  std::snprintf(name, sizeof name, "COM%d:", port);
  const std::string path = SerialDevicePath(ce::DeviceDir(), port);
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  // Not shared: a second opener is refused.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return false;
  }
  if (!SetLine(fd, baudRate, dataBits, parity)) {
    MbPortLog(eMbLogError, "SER-INIT", "Can't set settings for serial device %s: %s", name, MbErrorText(errno));
    close(fd);
    return false;
  }
  g_Port.fd = fd;
  g_Port.receiveEnabled = false;
  g_Port.transmitEnabled = false;
  return true;
}

bool MbPortSerialSetTimeout(uint32_t ms) {
  g_Port.intervalMs = static_cast<int>(ms);
  return true;
}

void MbPortSerialEnable(bool receive, bool transmit) {
  if (receive) {
    if (g_Port.fd >= 0) ioctl(g_Port.fd, TCFLSH, TCIFLUSH);
    g_Port.receivePos = 0;
  }
  g_Port.receiveEnabled = receive;
  if (transmit) g_Port.transmitCount = 0;
  g_Port.transmitEnabled = transmit;
}

bool MbPortSerialPoll() {
  bool ok = true;
  while (g_Port.receiveEnabled) {
    // Nothing within the read time-out: done for this poll.
    if (!WaitReadable(g_Port.fd, kReadTotalMs)) break;
    // The silence before these bytes may have ended a frame: leave them in the driver until
    // that frame has been taken.
    if (MbPortTimerPoll()) break;
    if (g_Port.receivePos == kBufferSize) g_Port.receivePos = 0;
    const ssize_t n =
        ReadBurst(g_Port.fd, g_Port.buffer + g_Port.receivePos, kBufferSize - g_Port.receivePos, g_Port.intervalMs);
    if (n < 0) {
      MbPortLog(eMbLogError, "SER-POLL", "I/O error on serial device: %s", MbErrorText(errno));
      // A failed line is tried again no faster than a silent one is read.
      poll(nullptr, 0, kReadTotalMs);
      ok = false;
      break;
    }
    for (ssize_t i = 0; i < n; ++i) MbRtuReceiveByte();
  }
  if (g_Port.transmitEnabled) {
    while (g_Port.transmitEnabled) MbRtuTransmitByte();
    const ssize_t n = write(g_Port.fd, g_Port.buffer, g_Port.transmitCount);
    if (n != static_cast<ssize_t>(g_Port.transmitCount)) {
      MbPortLog(eMbLogError, "SER-POLL", "I/O error on serial device: %s", MbErrorText(n < 0 ? errno : EIO));
      ok = false;
    }
  }
  return ok;
}

void MbPortSerialGetByte(uint8_t* byte) { *byte = g_Port.buffer[g_Port.receivePos++]; }

void MbPortSerialPutByte(uint8_t byte) {
  if (g_Port.transmitCount < kBufferSize) g_Port.buffer[g_Port.transmitCount++] = byte;
}

void MbPortClose() {
  if (g_Port.fd >= 0) close(g_Port.fd);
  g_Port.fd = -1;
}
