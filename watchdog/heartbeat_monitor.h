// The main program's heartbeat: "Hello Word!" (UTF-16, no terminator) on the message queue
// "MsgQueueTest" once a second. A counter thread counts 20 ms passes since the last heartbeat;
// at 3000 passes (60 s) the monitor is marked crashed.
#pragma once
#include <atomic>
#include <cstdint>

#include "ce/sync.h"
#include "ce/thread.h"

class HeartbeatMonitor {
 public:
  static constexpr uint32_t kLimit = 3000;
  static constexpr uint32_t kPassMs = 20;

  HeartbeatMonitor() = default;
  ~HeartbeatMonitor();  // stops the counter thread
  HeartbeatMonitor(const HeartbeatMonitor&) = delete;
  HeartbeatMonitor& operator=(const HeartbeatMonitor&) = delete;

  void Init();
  // Starts the counter thread unless it runs.
  void Start();
  int IsCrashed();
  void Reset();

  // One pass of the counter thread: below the limit counts and returns true (a 20 ms pause
  // is due); at the limit marks the monitor crashed, restarts the count and returns false.
  bool CountPass();

 private:
  std::atomic<uint32_t> m_Ticks{0};
  int32_t m_Crashed = 0;
  ce::Thread m_Thread;
  ce::Event m_Stop{true, false};
  ce::CriticalSection m_Lock;
};

// Receiver of the heartbeat queue: resets the monitor when the message is the heartbeat
// (UTF-16 units received, up to the first zero unit). Returns 1.
int HeartbeatCallback(const void* data, uint32_t length, HeartbeatMonitor* monitor);
