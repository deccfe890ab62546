// A display sink that counts the completed measurement records, for tests and benchmarks that
// run the data manager until a number of records has passed.
#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "core/data_center_interfaces.h"

class CRecordCounter : public CDisplayNotify {
 public:
  int NotifyDataUpdate() override {
    std::lock_guard lock(m_Mutex);
    ++m_Records;
    m_Changed.notify_all();
    return 1;
  }
  int NotifyWaveUpdate() override { return 1; }
  // Waits (at most ten minutes of real time) until `n` records were completed.
  bool WaitRecords(int n) {
    std::unique_lock lock(m_Mutex);
    return m_Changed.wait_for(lock, std::chrono::minutes(10), [&] { return m_Records >= n; });
  }

 private:
  std::mutex m_Mutex;
  std::condition_variable m_Changed;
  int m_Records = 0;
};
