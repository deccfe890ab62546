#include "PtyPair.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

void WriteSerialIni(const std::string& deviceDir, const std::string& text) {
  std::ofstream(deviceDir + "serial.ini", std::ios::trunc) << text;
}

PtyPair::PtyPair() {
  char name[256] = {};
  if (openpty(&m_Master, &m_Slave, name, nullptr, nullptr) != 0) {
    ADD_FAILURE() << "openpty failed";
    return;
  }
  m_SlavePath = name;
}

PtyPair::~PtyPair() {
  if (m_Master >= 0) close(m_Master);
  if (m_Slave >= 0) close(m_Slave);
}

void PtyPair::HangUp() {
  close(m_Master);
  m_Master = -1;
}

void PtyPair::PeerWrite(const std::vector<unsigned char>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(m_Master, bytes.data() + done, bytes.size() - done);
    ASSERT_GT(n, 0) << "peer write failed";
    done += static_cast<size_t>(n);
  }
}

std::vector<unsigned char> PtyPair::PeerRead(size_t count, int timeoutMs) {
  std::vector<unsigned char> got;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (got.size() < count) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd pfd{m_Master, POLLIN, 0};
    if (poll(&pfd, 1, static_cast<int>(left.count())) <= 0) continue;
    unsigned char buf[4096];
    const ssize_t n = read(m_Master, buf, std::min(sizeof buf, count - got.size()));
    if (n <= 0) break;
    got.insert(got.end(), buf, buf + n);
  }
  return got;
}

bool PtyPair::SlaveReadable(int timeoutMs) const {
  pollfd pfd{m_Slave, POLLIN, 0};
  return poll(&pfd, 1, timeoutMs) > 0 && (pfd.revents & POLLIN);
}

bool PtyPair::SlaveDrained(int timeoutMs) const {
  // No event tells that input went away: look again every millisecond.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (SlaveReadable(0)) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}
