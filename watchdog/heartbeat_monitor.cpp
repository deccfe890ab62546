#include "heartbeat_monitor.h"

#include <cstring>
#include <string>

HeartbeatMonitor::~HeartbeatMonitor() {
  m_Stop.Set();
  m_Thread.Join();
}

void HeartbeatMonitor::Init() {
  m_Lock.Enter();
  m_Ticks = 0;
  m_Crashed = 0;
  m_Lock.Leave();
  m_Stop.Reset();
}

void HeartbeatMonitor::Start() {
  if (m_Thread.Running()) return;
  m_Thread.Start(
      [this] {
        while (!m_Stop.IsSet()) {
          if (CountPass()) m_Stop.Wait(kPassMs);
        }
      },
      "HeartbeatCounter");
}

int HeartbeatMonitor::IsCrashed() {
  m_Lock.Enter();
  int crashed = m_Crashed;
  m_Lock.Leave();
  return crashed;
}

void HeartbeatMonitor::Reset() {
  m_Lock.Enter();
  m_Ticks = 0;
  m_Crashed = 0;
  m_Lock.Leave();
}

bool HeartbeatMonitor::CountPass() {
  if (m_Ticks.load(std::memory_order_relaxed) < kLimit) {
    m_Ticks.fetch_add(1, std::memory_order_relaxed);
    return true;
  }
  m_Lock.Enter();
  m_Crashed = 1;
  m_Ticks = 0;
  m_Lock.Leave();
  return false;
}

int HeartbeatCallback(const void* data, uint32_t length, HeartbeatMonitor* monitor) {
  static const std::u16string kHeartbeat = u"Hello Word!";
  std::u16string text(length / 2, u'\0');
  std::memcpy(text.data(), data, text.size() * 2);
  size_t end = text.find(u'\0');
  if (end != std::u16string::npos) text.resize(end);
  if (text == kHeartbeat) monitor->Reset();
  return 1;
}
