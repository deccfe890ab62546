// Threads with the original platform's priority numbers (lower = more urgent; 248..255 are
// normal priorities, below 248 real-time). Real-time priorities map to SCHED_FIFO with their
// order kept, but only when real-time scheduling is switched on in the device folder (setting
// "realtime" of platform.ini); otherwise the priority is recorded, reported as applied, and the
// fact is logged once.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace ce {

constexpr int kThreadPriorityNormal = 251;

class Thread {
 public:
  Thread();
  ~Thread();  // joins if still running
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Starts the thread; false when it could not be created or one is running already.
  bool Start(std::function<void()> body, const std::string& name = {});
  // Always true for a running thread (see above); false when no thread runs.
  bool SetPriority(int cePriority);
  int Priority() const;
  // Waits for the end; true when the thread ended within `timeoutMs`.
  bool Join(uint32_t timeoutMs = 0xFFFFFFFFu);
  // A thread that did not end in time is detached: it keeps running but is no longer owned.
  void Detach();
  bool Running() const;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

// SetPriority for the calling thread (any thread, also one not started through Thread).
bool SetCurrentThreadPriority(int cePriority);

// The kernel's id of the calling thread.
uint32_t CurrentThreadId();

// Sleeps the calling thread for real time.
void Sleep(uint32_t ms);

}  // namespace ce
