#include "foundation/msg_queue.h"

#include <vector>

#include "ce/sync.h"

CMsgQueue::CMsgQueue(const std::string& name, uint32_t maxMessageSize, int writer) {
  Open(name, maxMessageSize, writer);
}

CMsgQueue::~CMsgQueue() { Close(); }

int CMsgQueue::Open(const std::string& name, uint32_t maxMessageSize, int writer, uint32_t maxMessages) {
  if (m_Queue.IsOpen()) return 1;
  SetReceiver(nullptr);
  m_Stop = 0;
  m_MaxMessageSize = maxMessageSize;
  ce::MessageQueue::Options options;
  options.maxMessages = maxMessages;
  options.maxMessageSize = maxMessageSize;
  options.reader = writer == 0;
  m_Queue.Open(name, options);  // a refused queue stays closed
  return 1;
}

int CMsgQueue::Close() {
  if (m_Queue.IsOpen()) m_Queue.Close();  // ends a read blocked in the reader thread
  return SetReceiver(nullptr);
}

int CMsgQueue::Read(void* buffer, uint32_t size, uint32_t* bytesRead, uint32_t timeoutMs) {
  if (bytesRead) *bytesRead = 0;
  if (!buffer) return 0;
  size_t received = 0;
  if (m_Queue.Read(buffer, size, &received, timeoutMs) != ce::MessageQueue::ReadResult::Ok) return 0;
  if (bytesRead) *bytesRead = static_cast<uint32_t>(received);
  return 1;
}

int CMsgQueue::Write(const void* buffer, uint32_t size) {
  if (!buffer) return 0;
  return m_Queue.Write(buffer, size) ? 1 : 0;
}

int CMsgQueue::SetReceiver(Receiver receiver) {
  bool starting = static_cast<bool>(receiver);
  {
    std::lock_guard<std::mutex> lock(m_ReceiverLock);
    m_Receiver = std::move(receiver);
  }
  if (starting && !m_ReaderStarted) {
    m_Stop = 0;
    m_ReaderStarted = m_Reader.Start([this] { ReadThreadProc(); }, "MsgQueueReader");
    return m_ReaderStarted ? 1 : 0;
  }
  if (!starting && m_ReaderStarted) {
    m_Stop = 1;
    m_Queue.Interrupt();  // wakes the reader blocked in its read
    m_Reader.Join();
    m_ReaderStarted = false;
  }
  return 1;
}

void CMsgQueue::ReadThreadProc() {
  std::vector<unsigned char> buffer(m_MaxMessageSize);
  while (m_Stop == 0 && m_Queue.IsOpen()) {
    uint32_t count = 0;
    if (Read(buffer.data(), m_MaxMessageSize, &count, ce::kInfinite) != 1 || count == 0) continue;
    Receiver receiver;
    {
      std::lock_guard<std::mutex> lock(m_ReceiverLock);
      receiver = m_Receiver;
    }
    if (receiver) receiver(buffer.data(), count);
  }
}
