// NTP time stamps: seconds since 1 January 1900 00:00 in the upper 32 bits, the fraction of a
// second in units of 2^-32 s in the lower 32 bits.
#pragma once
#include <cstdint>

#include "ce/time.h"

class CNtpTime {
 public:
  CNtpTime() = default;
  explicit CNtpTime(uint64_t value) : m_Value(value) {}

  uint64_t Value() const { return m_Value; }
  uint32_t Seconds() const { return static_cast<uint32_t>(m_Value >> 32); }
  uint32_t Fraction() const { return static_cast<uint32_t>(m_Value); }

  // The clock that Now reads: UTC (the default) or local time.
  static void SetClockSource(bool utc);
  static CNtpTime Now();

  static CNtpTime FromSystemTime(const SYSTEMTIME& time);
  // Rounded to the millisecond.
  SYSTEMTIME ToSystemTime() const;
  static CNtpTime FromNetwork(const uint8_t bytes[8]);
  void ToNetwork(uint8_t bytes[8]) const;

  // a - b in seconds.
  static double Subtract(CNtpTime a, CNtpTime b);
  static CNtpTime AddSeconds(CNtpTime t, double seconds);

 private:
  uint64_t m_Value = 0;
};

// Sets the system clock (UTC) to `t`: 1, or 0 when the clock refused it.
int SetClockFromNtpTime(CNtpTime t);
