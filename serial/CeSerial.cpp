#include <ce/debug.h>
#include <ce/paths.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "SerialDevice.h"
#include "SerialLine.h"
#include "SerialPortMap.h"
#include "tvoSerial.h"

namespace {

constexpr uint32_t kMaxChunk = 1024;
constexpr uint32_t kMinTimeoutMs = 10;
constexpr auto kThreadStopWait = std::chrono::milliseconds(500);

// The receiver whose thread is the calling one (a callback may close its own port).
thread_local const void* t_CurrentReceiver = nullptr;

void Log(const std::string& text) { ce::DebugOutput(text + "\r\n"); }

// Read time-outs of both receive paths: `timeoutMs` (at least 10) between bytes, and length x 1 ms
// + `timeoutMs` in all. The write time-outs stay.
void SetReadTimeouts(SerialTimeouts* t, uint32_t timeoutMs) {
  timeoutMs = std::max(timeoutMs, kMinTimeoutMs);
  t->readInterval = timeoutMs;
  t->readTotalMultiplier = 1;
  t->readTotalConstant = timeoutMs;
}

}  // namespace

// The open device, shared by an object and its copies.
struct CCeSerial::Port {
  int fd = -1;
  SerialTimeouts timeouts;
  std::shared_ptr<Receiver> receiver;  // running receive thread, or null
};

// What a receive thread owns: its own descriptor of the device, its stop event and what it
// hands on. A thread abandoned by close keeps this alive until it ends.
struct CCeSerial::Receiver {
  int fd = -1;
  int stopFd = -1;  // manual-reset stop event
  uint32_t chunkLength = kMaxChunk;
  SerialTimeouts timeouts;
  SerialRcvCallback callback = nullptr;
  void* context = nullptr;
  std::mutex mutex;
  std::condition_variable endedCv;
  bool ended = false;

  ~Receiver() {
    if (fd >= 0) close(fd);
    if (stopFd >= 0) close(stopFd);
  }
  bool Stopped() const {
    pollfd pfd{stopFd, POLLIN, 0};
    return poll(&pfd, 1, 0) > 0;
  }
};

CCeSerial::CCeSerial() = default;

CCeSerial::CCeSerial(const CCeSerial& other) = default;

CCeSerial& CCeSerial::operator=(const CCeSerial& other) = default;

CCeSerial::~CCeSerial() { tvoSerialClose(); }

bool CCeSerial::IsOpen() const { return m_Port && m_Port->fd >= 0; }

int CCeSerial::tvoSerialOpen(EPort port, EBaudrate baud) {
  return tvoSerialOpen(port, baud, eDataBits8, eStopBits1, eParityNone, eDtrOff, eRtsOff);
}

int CCeSerial::tvoSerialOpen(EPort port, EBaudrate baud, EDataBits dataBits, EStopBits stopBits, EParity parity) {
  return tvoSerialOpen(port, baud, dataBits, stopBits, parity, eDtrOff, eRtsOff);
}

int CCeSerial::tvoSerialOpen(EPort port, EBaudrate baud, EDataBits dataBits, EStopBits stopBits, EParity parity,
                             EDtrCon dtr, ERtsCon rts) {
  if (IsOpen()) return 43;
  if (port < ePort1 || port > ePort9 || baud < eBaud110 || baud > eBaud115200) return 41;

  const std::string path = SerialDevicePath(ce::DeviceDir(), port);
  std::string error;
  const int fd = OpenSerialDevice(path, &error);
  if (fd < 0) {
    Log("CCeSerial::tvoSerialOpen() COM" + std::to_string(port) + ": " + path + ": " + error);
    return 44;
  }
  m_Port = std::make_shared<Port>();  // copies made before keep their own, closed, port
  m_Port->fd = fd;
  const int result = tvoSerialSetCom(baud, dataBits, stopBits, parity, dtr, rts);
  if (result != 0) return result;
  DiscardInputAndOutput(fd);
  return 0;
}

int CCeSerial::tvoSerialSetCom(EBaudrate baud, EDataBits dataBits, EStopBits stopBits, EParity parity, EDtrCon dtr,
                               ERtsCon rts) {
  SerialLineSettings& s = m_LineSettings;
  s.baudRate = baud;
  s.byteSize = dataBits;
  s.parity = parity;
  s.parityCheck = parity != eParityNone;
  s.dtrControl = dtr;
  s.rtsControl = rts;
  s.outxCtsFlow = rts != eRtsOff;
  s.stopBits = stopBits;
  s.txContinueOnXoff = s.outX = s.inX = false;
  if (!ApplyLineSettings(m_Port->fd, s)) {
    Log("CCeSerial::tvoSerialSetCom() line settings refused: " + std::to_string(baud) + " baud, " +
        std::to_string(dataBits) + " data bits, stop bits " + std::to_string(stopBits) + ", parity " +
        std::to_string(parity) + ", DTR " + std::to_string(dtr) + ", RTS " + std::to_string(rts));
    tvoSerialClose();
    return 41;
  }
  // Time-outs are kept by this library and applied by every transfer; they cannot be refused.
  SerialTimeouts& t = m_Port->timeouts;
  t.readInterval = 100;
  t.readTotalMultiplier = 1;
  t.readTotalConstant = 100;
  t.writeTotalMultiplier = 10;
  t.writeTotalConstant = 1000;
  return 0;
}

void CCeSerial::StopReceiveThread() {
  if (!m_Port || !m_Port->receiver) return;
  const std::shared_ptr<Receiver> rx = std::move(m_Port->receiver);
  const uint64_t one = 1;
  if (write(rx->stopFd, &one, sizeof one) != sizeof one) Log("CCeSerial: receive thread stop event failed");
  if (t_CurrentReceiver == rx.get()) return;  // closed from its own callback
  std::unique_lock lock(rx->mutex);
  if (!rx->endedCv.wait_for(lock, kThreadStopWait, [&] { return rx->ended; }))
    Log("CCeSerial: receive thread did not end within 500 ms, left to end on its own");
}

int CCeSerial::tvoSerialClose() {
  StopReceiveThread();
  if (!IsOpen()) return 0;
  DiscardInput(m_Port->fd);
  CloseSerialDevice(m_Port->fd);
  m_Port->fd = -1;
  return 1;
}

int CCeSerial::tvoSerialSendData(const unsigned char* data, uint32_t length) {
  if (data == nullptr || length == 0 || !IsOpen()) return 0;
  if (!WriteSerial(m_Port->fd, data, length, m_Port->timeouts))
    Log("CCeSerial::tvoSerialSendData() write of " + std::to_string(length) +
        " bytes incomplete: " + std::strerror(errno));
  return 1;
}

uint32_t CCeSerial::tvoSerialRcvData(unsigned char* buffer, uint32_t length, uint32_t timeoutMs, bool flush) {
  if (buffer == nullptr || length == 0 || !IsOpen()) return 0;
  length = std::min(length, kMaxChunk);
  StopReceiveThread();
  SetReadTimeouts(&m_Port->timeouts, timeoutMs);
  if (flush) DiscardInput(m_Port->fd);
  return static_cast<uint32_t>(ReadSerial(m_Port->fd, -1, buffer, length, m_Port->timeouts));
}

int CCeSerial::tvoSerialRcvDataTread(uint32_t chunkLength, uint32_t timeoutMs, SerialRcvCallback callback,
                                     void* context) {
  if (chunkLength == 0 || callback == nullptr || !IsOpen() || m_Port->receiver) return 0;
  chunkLength = std::min(chunkLength, kMaxChunk);
  SetReadTimeouts(&m_Port->timeouts, timeoutMs);
  auto rx = std::make_shared<Receiver>();
  rx->chunkLength = chunkLength;
  rx->timeouts = m_Port->timeouts;
  rx->callback = callback;
  rx->context = context;
  rx->stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  rx->fd = fcntl(m_Port->fd, F_DUPFD_CLOEXEC, 0);
  if (rx->stopFd < 0 || rx->fd < 0) {
    Log(std::string("CCeSerial::tvoSerialRcvDataTread() ") + std::strerror(errno));
    return 0;
  }
  try {
    std::thread(tvoSerialComRcvTread, rx).detach();
  } catch (const std::system_error& e) {
    Log(std::string("CCeSerial::tvoSerialRcvDataTread() ") + e.what());
    return 0;
  }
  m_Port->receiver = std::move(rx);
  return 1;
}

void CCeSerial::tvoSerialComRcvTread(std::shared_ptr<Receiver> rx) {
  t_CurrentReceiver = rx.get();
  std::vector<unsigned char> buffer(kMaxChunk + 4);
  while (!rx->Stopped()) {
    const size_t n = ReadSerial(rx->fd, rx->stopFd, buffer.data(), rx->chunkLength, rx->timeouts);
    if (n > 0 && !rx->Stopped()) rx->callback(rx->context, buffer.data(), static_cast<unsigned long>(n));
    pollfd pfd{rx->stopFd, POLLIN, 0};
    poll(&pfd, 1, 1);  // 1 ms between reads, cut short by the stop event
  }
  // The descriptor goes before the end is told, so the device can be opened again at once.
  std::lock_guard lock(rx->mutex);
  close(rx->fd);
  rx->fd = -1;
  rx->ended = true;
  rx->endedCv.notify_all();
}

int CCeSerial::tvoSerialRxClear() {
  if (!IsOpen()) return 0;
  DiscardInput(m_Port->fd);
  return 1;
}
