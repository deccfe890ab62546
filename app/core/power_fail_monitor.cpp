#include "core/power_fail_monitor.h"

#include <stdexcept>

#include <board/ioctl.h>
#include <ce/debug.h>

namespace {

// Interface identifier of the GPIO driver's direct-call table.
constexpr uint8_t kGpioInterfaceId[16] = {0x11, 0x26, 0x27, 0xA0, 0xA0, 0xDE, 0x78, 0x46,
                                          0xAE, 0x62, 0x65, 0x61, 0x5B, 0x7D, 0x53, 0xAA};
constexpr uint32_t kDirectTableBytes = 48;

bool Query(board::Handle h, uint32_t code, uint32_t in, uint32_t* out) {
  uint32_t returned = 0;
  return board::IoControl(h, code, &in, sizeof(in), out, sizeof(*out), &returned) && returned == sizeof(*out);
}

bool SendU32(board::Handle h, uint32_t code, uint32_t value) {
  return board::IoControl(h, code, &value, sizeof(value), nullptr, 0, nullptr);
}

}  // namespace

// The simulated driver offers no direct-call table, so every operation goes through its
// control code.
CPowerFailMonitor::CPowerFailMonitor() {
  m_hGpio = board::Open("GIO1:");
  if (m_hGpio == board::kInvalidHandle) throw std::runtime_error("GPIOOpen call failed");
  uint8_t table[kDirectTableBytes];
  board::IoControl(m_hGpio, board::gio::kGetDirectTable, kGpioInterfaceId, sizeof(kGpioInterfaceId), table,
                   sizeof(table), nullptr);
  board::gio::PinMode mode{kPin, kPinMode};
  uint32_t irq = 0, sysIntr = 0;
  if (!board::IoControl(m_hGpio, board::gio::kSetMode, &mode, sizeof(mode), nullptr, 0, nullptr) ||
      !Query(m_hGpio, board::gio::kGetIrq, kPin, &irq) || !Query(m_hGpio, board::gio::kRequestSysIntr, irq, &sysIntr)) {
    Release();
    throw std::runtime_error("create interrupt event failed");
  }
  m_SysIntr = sysIntr;
  board::gio::InterruptBinding binding{kPin, sysIntr, &m_Event};
  if (!board::IoControl(m_hGpio, board::gio::kBindInterrupt, &binding, sizeof(binding), nullptr, 0, nullptr)) {
    Release();
    throw std::runtime_error("failed to concatenate sysintr to event");
  }
}

CPowerFailMonitor::~CPowerFailMonitor() { Release(); }

void CPowerFailMonitor::Release() {
  if (m_SysIntr >= 0) {
    SendU32(m_hGpio, board::gio::kReleaseSysIntr, static_cast<uint32_t>(m_SysIntr));
    SendU32(m_hGpio, board::gio::kDisableInterrupt, kPin);
    m_SysIntr = -1;
  }
  if (m_hGpio != board::kInvalidHandle) {
    board::Close(m_hGpio);
    m_hGpio = board::kInvalidHandle;
  }
}

int CPowerFailMonitor::Poll() {
  ce::WaitResult result = m_Event.Wait(0);
  if (result == ce::WaitResult::Timeout) return 0;
  if (result != ce::WaitResult::Signaled) return -1;
  uint32_t level = 0;
  if (!Query(m_hGpio, board::gio::kReadPin, kPin, &level)) return -1;
  if (level) {
    ce::DebugOutput("[App] Power On\r\n");
    return 2;
  }
  ce::DebugOutput("[App] Power Off\r\n");
  return 1;
}

void CPowerFailMonitor::InterruptDone() {
  if (m_SysIntr >= 0) SendU32(m_hGpio, board::gio::kAckInterrupt, static_cast<uint32_t>(m_SysIntr));
}
