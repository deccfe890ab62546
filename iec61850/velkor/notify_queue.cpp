#include "notify_queue.h"

#include <chrono>

bool CNotifyQueue::Push(int32_t code) {
  {
    std::lock_guard g(m_Lock);
    if (m_Count == kCapacity) {
      ++m_Dropped;
      return false;
    }
    m_Codes[(m_Head + m_Count) % kCapacity] = code;
    ++m_Count;
  }
  m_Ready.notify_one();
  return true;
}

bool CNotifyQueue::Pop(int32_t* code, int timeoutMs) {
  std::unique_lock g(m_Lock);
  m_Ready.wait_for(g, std::chrono::milliseconds(timeoutMs), [this] { return m_Count > 0 || m_Woken; });
  m_Woken = false;
  if (m_Count == 0) return false;
  *code = m_Codes[m_Head];
  m_Head = (m_Head + 1) % kCapacity;
  --m_Count;
  return true;
}

void CNotifyQueue::Wake() {
  {
    std::lock_guard g(m_Lock);
    m_Woken = true;
  }
  m_Ready.notify_one();
}

uint64_t CNotifyQueue::Dropped() const {
  std::lock_guard g(m_Lock);
  return m_Dropped;
}
