// Posts one message to a window when a time passed before the guard is ended, so that a wait on
// the message queue always comes back.
#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "gui/desktop.h"

namespace screentest {

class WakeUpGuard {
 public:
  WakeUpGuard(gui::WindowHandle target, int timeoutMs)
      : m_Thread([this, target, timeoutMs] {
          std::unique_lock lock(m_Mutex);
          if (m_Cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_Ended; })) return;
          m_Expired = true;
          gui::PostMessage(target, gui::WM_APP + 0x3FF);
        }) {}
  ~WakeUpGuard() {
    {
      std::lock_guard lock(m_Mutex);
      m_Ended = true;
    }
    m_Cv.notify_all();
    m_Thread.join();
  }
  WakeUpGuard(const WakeUpGuard&) = delete;
  WakeUpGuard& operator=(const WakeUpGuard&) = delete;
  bool Expired() {
    std::lock_guard lock(m_Mutex);
    return m_Expired;
  }

 private:
  std::mutex m_Mutex;
  std::condition_variable m_Cv;
  bool m_Ended = false;
  bool m_Expired = false;
  std::thread m_Thread;
};

}  // namespace screentest
