#include "recording/packed_time.h"

namespace {

// The field of `width` bits at `shift`, read back as a signed number of that width.
int Field(uint32_t value, int shift, int width) {
  const uint32_t raw = (value >> shift) & ((1u << width) - 1);
  const uint32_t sign = 1u << (width - 1);
  return static_cast<int>(raw ^ sign) - static_cast<int>(sign);
}

}  // namespace

CPackedTime::CPackedTime() {
  SYSTEMTIME now{};
  ce::GetLocalTime(&now);
  Set(now);
}

void CPackedTime::Set(const SYSTEMTIME& time) {
  m_value = (time.wHour & 63u) | ((time.wMinute & 127u) << 6) | ((time.wSecond & 127u) << 13) |
            ((time.wMilliseconds & 4095u) << 20);
}

int CPackedTime::Hour() const { return Field(m_value, 0, 6); }
int CPackedTime::Minute() const { return Field(m_value, 6, 7); }
int CPackedTime::Second() const { return Field(m_value, 13, 7); }
int CPackedTime::Milliseconds() const { return Field(m_value, 20, 12); }

void CPackedTime::ApplyTimeOfDay(SYSTEMTIME* time) const {
  time->wHour = static_cast<uint16_t>(Hour());
  time->wMinute = static_cast<uint16_t>(Minute());
  time->wSecond = static_cast<uint16_t>(Second());
  time->wMilliseconds = static_cast<uint16_t>(Milliseconds());
}
