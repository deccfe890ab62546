// Monitor of the power-fail input, GPIO pin 156 on "GIO1:", through its interrupt event.
#pragma once
#include <cstdint>

#include <board/driver.h>
#include <ce/sync.h>

class CPowerFailMonitor {
 public:
  static constexpr uint32_t kPin = 156;
  static constexpr uint32_t kPinMode = 7;

  // Opens the GPIO driver and binds the pin's interrupt to an event; throws
  // std::runtime_error on failure.
  CPowerFailMonitor();
  ~CPowerFailMonitor();
  CPowerFailMonitor(const CPowerFailMonitor&) = delete;
  CPowerFailMonitor& operator=(const CPowerFailMonitor&) = delete;

  // 0 nothing happened, 2 power on, 1 power off, -1 the wait failed.
  int Poll();
  void InterruptDone();  // acknowledges the pin's interrupt

 private:
  void Release();

  board::Handle m_hGpio = board::kInvalidHandle;
  ce::Event m_Event{false, false};
  int64_t m_SysIntr = -1;
};
