#include "core/indicator_lamps.h"

#include <mutex>

#include <board/driver.h>
#include <board/ioctl.h>

#include "foundation/sys_log.h"

namespace {

constexpr uint32_t kFirstLampLine = 8;

std::mutex g_Key1Mutex;
board::Handle g_hKey1 = board::kInvalidHandle;

}  // namespace

int Key1Ioctl(uint32_t line, uint32_t code) {
  board::Handle handle;
  {
    std::lock_guard lock(g_Key1Mutex);
    if (g_hKey1 == board::kInvalidHandle) {
      g_hKey1 = board::Open("KEY1:");
      if (g_hKey1 == board::kInvalidHandle) {
        if (CSysLog* log = CSysLog::GetInstance()) log->WriteLine("Open KEY1: driver failed.");
        return 0;
      }
    }
    handle = g_hKey1;
  }
  return board::IoControl(handle, code, &line, sizeof(line), nullptr, 0, nullptr) ? 1 : 0;
}

int IndicatorOn(int index) { return Key1Ioctl(index + kFirstLampLine, board::key::kLampOn); }

int IndicatorOff(int index) { return Key1Ioctl(index + kFirstLampLine, board::key::kLampOff); }

void SetIndicatorLamp(int lamp) {
  if (lamp >= 0 && lamp < kIndicatorLamps) IndicatorOn(lamp);
}

void ResetIndicatorLamp(int lamp) {
  if (lamp >= 0 && lamp < kIndicatorLamps) IndicatorOff(lamp);
}

void ResetAllIndicatorLamps() {
  for (int lamp = 0; lamp < kIndicatorLamps; ++lamp) IndicatorOff(lamp);
}
