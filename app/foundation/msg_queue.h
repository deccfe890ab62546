// One end of a named point-to-point message queue, with an optional reader thread that hands
// each message to a receiver. Names are scoped to the device folder.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "ce/ipc.h"
#include "ce/thread.h"

class CMsgQueue {
 public:
  using Receiver = std::function<void(const void* data, uint32_t length)>;
  static constexpr uint32_t kMaxMessages = 2;

  CMsgQueue() = default;
  CMsgQueue(const std::string& name, uint32_t maxMessageSize, int writer);
  ~CMsgQueue();
  CMsgQueue(const CMsgQueue&) = delete;
  CMsgQueue& operator=(const CMsgQueue&) = delete;

  // 1 always; does nothing when already open. A queue the system refuses stays closed and
  // every later operation fails softly.
  int Open(const std::string& name, uint32_t maxMessageSize, int writer, uint32_t maxMessages = kMaxMessages);
  // Closes the end and stops the reader thread (a blocked read ends); SetReceiver's result.
  int Close();
  // 1 when a message was read; 0 when closed, `buffer` is null, on time-out or failure.
  int Read(void* buffer, uint32_t size, uint32_t* bytesRead, uint32_t timeoutMs);
  // 1 when queued; 0 when closed, `buffer` is null or the queue is full (never waits).
  int Write(const void* buffer, uint32_t size);
  // Non-null starts the reader thread when none runs (1 when it started, else 0); null stops a
  // running reader (also one blocked in its read); otherwise 1.
  int SetReceiver(Receiver receiver);
  bool IsOpen() const { return m_Queue.IsOpen(); }

 private:
  void ReadThreadProc();

  ce::MessageQueue m_Queue;
  uint32_t m_MaxMessageSize = 0;
  Receiver m_Receiver;
  std::mutex m_ReceiverLock;
  ce::Thread m_Reader;
  bool m_ReaderStarted = false;
  std::atomic<int> m_Stop{0};
};
