// The change codes waiting for the worker: a bounded queue that never makes a producer wait
// for the worker. A full queue drops the code and counts it.
#pragma once
#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class CNotifyQueue {
 public:
  static constexpr size_t kCapacity = 64;

  // False when the queue was full (the code is dropped and counted).
  bool Push(int32_t code);
  // Waits at most `timeoutMs` for a code or a wake-up; false when none came.
  bool Pop(int32_t* code, int timeoutMs);
  // Ends a Pop that waits.
  void Wake();
  uint64_t Dropped() const;

 private:
  mutable std::mutex m_Lock;  // held only to move one code
  std::condition_variable m_Ready;
  std::array<int32_t, kCapacity> m_Codes{};
  size_t m_Head = 0, m_Count = 0;
  uint64_t m_Dropped = 0;
  bool m_Woken = false;
};
