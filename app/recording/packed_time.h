// A time of day in 32 bits (hour bits 0-5, minute 6-12, second 13-19, milliseconds 20-31) that
// stamps the records of the statistics and event data files.
#pragma once
#include <cstdint>

#include "ce/time.h"

class CPackedTime {
 public:
  CPackedTime();  // the current local time of day
  explicit CPackedTime(uint32_t value) : m_value(value) {}

  // Packs the time of day of `time`, each field masked to its width.
  void Set(const SYSTEMTIME& time);
  uint32_t Value() const { return m_value; }
  int Hour() const;
  int Minute() const;
  int Second() const;
  int Milliseconds() const;
  // Sets hour, minute, second and milliseconds of `time`; the date is left as it is.
  void ApplyTimeOfDay(SYSTEMTIME* time) const;

 private:
  uint32_t m_value = 0;
};
