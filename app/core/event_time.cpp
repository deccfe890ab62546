#include "core/event_time.h"

int AddMilliseconds(SYSTEMTIME* time, int64_t ms) {
  ce::FileTime ft = 0;
  if (!ce::SystemTimeToFileTime(*time, &ft)) return 0;
  const int64_t ticks = ms * 10000;
  if (ticks < 0 && static_cast<uint64_t>(-ticks) > ft) return 0;
  SYSTEMTIME moved{};
  if (!ce::FileTimeToSystemTime(ft + ticks, &moved)) return 0;
  *time = moved;
  return 1;
}
