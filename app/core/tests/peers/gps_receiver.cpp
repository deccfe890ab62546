#include "gps_receiver.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <fstream>

#include "PtyPair.h"  // TtySpeed

bool GpsReceiver::Start(const std::string& deviceDir, unsigned comNumber, const std::string& sentence) {
  const std::string ours = m_Folder / "receiver";
  m_Port = m_Folder / "port";
  if (!m_Socat.Start(ours, m_Port)) return false;
  std::ofstream(deviceDir + "serial.ini", std::ios::app) << "COM" << comNumber << "=" << m_Port << "\n";
  // Non-blocking: while nobody reads the port the line drops sentences, as a serial line does,
  // instead of blocking the writer (and the destructor's join) on a full pty.
  m_Fd = open(ours.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (m_Fd < 0) return false;
  m_Writer = std::thread([this, sentence] {
    while (!m_Stop) {
      if (write(m_Fd, sentence.data(), sentence.size()) < 0 && errno != EAGAIN) break;
      pollfd none{-1, 0, 0};
      poll(&none, 0, 20);  // one sentence every 20 ms
    }
  });
  return true;
}

GpsReceiver::~GpsReceiver() {
  m_Stop = true;
  if (m_Writer.joinable()) m_Writer.join();
  if (m_Fd >= 0) close(m_Fd);
  m_Socat.Stop();
}

uint32_t GpsReceiver::PortSpeed() const {
  const int fd = open(m_Port.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  const uint32_t speed = fd >= 0 ? TtySpeed(fd) : 0;
  if (fd >= 0) close(fd);
  return speed;
}
