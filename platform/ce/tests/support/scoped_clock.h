// Test clocks: a fixed time zone for the scope, and the device clock simulated at a fixed
// UTC time (tests never read or change the machine's clock).
#pragma once
#include <cstdlib>
#include <ctime>

#include "ce/time.h"

class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    unsetenv("TZ");
    tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;
};

class ScopedSimulatedClock {
 public:
  // `utc` must be a valid record; the clock then stands still at it until advanced.
  ScopedSimulatedClock(const SYSTEMTIME& utc, const char* tz) : zone_(tz) {
    ce::FileTime ft = 0;
    ce::SystemTimeToFileTime(utc, &ft);
    ce::EnableSimulatedClock(ft);
  }
  ~ScopedSimulatedClock() { ce::DisableSimulatedClock(); }
  ScopedSimulatedClock(const ScopedSimulatedClock&) = delete;
  ScopedSimulatedClock& operator=(const ScopedSimulatedClock&) = delete;

 private:
  ScopedTimeZone zone_;
};
