// GPS receiver text of any bytes: the clock (simulated) is set from its first complete "$GPRMC"
// sentence, and only to a time that exists.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ce/time.h"
#include "core/time_sync.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool simulated = [] {
    ce::EnableSimulatedClock(0);
    return true;
  }();
  CTimeSync sync(1);
  if (sync.ParseGprmcTime({reinterpret_cast<const char*>(data), size}) == 1) {
    SYSTEMTIME now;
    ce::GetSystemTime(&now);
    ce::FileTime ticks;
    if (!simulated || !ce::SystemTimeToFileTime(now, &ticks)) abort();
  }
  return 0;
}
