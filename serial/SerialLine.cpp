// Kept apart from <termios.h>: termios2 comes from the kernel headers, which clash with it.
#include "SerialLine.h"

#include <asm/termbits.h>
#include <linux/serial.h>
#include <sys/ioctl.h>

#include <cerrno>

namespace {

// The device has no such control (a pty has no modem lines and no RS-485 mode).
bool Unsupported() { return errno == ENOTTY || errno == EINVAL; }

bool SetModemLine(int fd, int line, bool on) {
  return ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &line) == 0 || Unsupported();
}

// RTS toggle is the driver's RS-485 mode (RTS raised while sending).
bool SetRtsToggle(int fd, bool on) {
  serial_rs485 rs485{};
  if (ioctl(fd, TIOCGRS485, &rs485) != 0) return Unsupported();
  const bool enabled = (rs485.flags & SER_RS485_ENABLED) != 0;
  if (enabled == on) return true;
  rs485.flags &= ~(SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND | SER_RS485_RTS_AFTER_SEND);
  if (on) rs485.flags |= SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND;
  return ioctl(fd, TIOCSRS485, &rs485) == 0;
}

bool ValidSettings(const SerialLineSettings& s) {
  if (s.baudRate == 0 || s.byteSize < 5 || s.byteSize > 8) return false;
  if (s.parity > eParitySpace || s.dtrControl > eDtrHandshake || s.rtsControl > eRtsToggle) return false;
  switch (s.stopBits) {
    case eStopBits1: return true;
    case eStopBits15: return s.byteSize == 5;
    case eStopBits2: return s.byteSize != 5;
    default: return false;
  }
}

tcflag_t SizeFlag(uint8_t byteSize) {
  switch (byteSize) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
  }
}

tcflag_t ParityFlags(uint8_t parity) {
  switch (parity) {
    case eParityOdd: return PARENB | PARODD;
    case eParityEven: return PARENB;
    case eParityMark: return PARENB | CMSPAR | PARODD;
    case eParitySpace: return PARENB | CMSPAR;
    default: return 0;
  }
}

}  // namespace

bool SetLineTermios(const SerialLineSettings& s, termios2* tio) {
  if (!ValidSettings(s)) return false;
  // Raw binary line: no input or output processing, no echo, no signals, reads never block.
  tio->c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
  tio->c_oflag &= ~OPOST;
  tio->c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  tio->c_cc[VMIN] = 0;
  tio->c_cc[VTIME] = 0;
  if (s.parityCheck) tio->c_iflag |= INPCK;
  if (s.outX) tio->c_iflag |= IXON;
  if (s.inX) tio->c_iflag |= IXOFF;
  if (s.txContinueOnXoff) tio->c_iflag |= IXANY;

  tio->c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | CBAUD | (CBAUD << IBSHIFT));
  tio->c_cflag |= CREAD | CLOCAL | SizeFlag(s.byteSize) | ParityFlags(s.parity);
  if (s.stopBits != eStopBits1) tio->c_cflag |= CSTOPB;  // 1.5 stop bits on a 5-bit word
  if (s.outxCtsFlow) tio->c_cflag |= CRTSCTS;
  tio->c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  tio->c_ispeed = s.baudRate;
  tio->c_ospeed = s.baudRate;
  return true;
}

bool ApplyLineSettings(int fd, const SerialLineSettings& s) {
  termios2 tio{};
  if (ioctl(fd, TCGETS2, &tio) != 0 || !SetLineTermios(s, &tio) || ioctl(fd, TCSETS2, &tio) != 0) return false;

  // A Linux tty has no DTR handshake (DTR is held on) and no DSR output flow control; RTS
  // handshake is the driver's CRTSCTS, which drives RTS itself.
  if (!SetModemLine(fd, TIOCM_DTR, s.dtrControl != eDtrOff)) return false;
  if (s.rtsControl == eRtsOff || s.rtsControl == eRtsOn) {
    if (!SetModemLine(fd, TIOCM_RTS, s.rtsControl == eRtsOn)) return false;
  }
  return SetRtsToggle(fd, s.rtsControl == eRtsToggle);
}
