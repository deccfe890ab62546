#include "comm/image_math.h"

#include <cmath>

namespace {
constexpr int64_t kUnixEpochFileTime = 116444736000000000;  // 1970-01-01 in 100-ns units from 1601
constexpr int64_t kTicksPerSecond = 10000000;
}  // namespace

void ScaledCopy(float* dst, const float* src, uint32_t count, float divisor) {
  for (uint32_t i = 0; i < count; ++i) dst[i] = divisor == 0.0f ? 0.0f : src[i] / divisor;
}

float PercentDeviation(float x, float reference) { return 100.0f * (x - reference) / reference; }

void OddEvenSums(const float* values, uint32_t count, float* first, float* second, float divisor) {
  float firstSum = 0.0f;
  float secondSum = 0.0f;
  const auto at = [&](uint32_t i) { return values[i] / divisor; };
  if (count > 1) firstSum += at(1) * at(1);
  for (uint32_t i = 2; i < count; i += 2) {
    if (i + 1 < count) firstSum += at(i + 1) * at(i + 1);
    secondSum += at(i) * at(i);
  }
  *first = static_cast<float>(std::sqrt(static_cast<double>(firstSum)));
  *second = static_cast<float>(std::sqrt(static_cast<double>(secondSum)));
}

int64_t TimeToSeconds(const SYSTEMTIME& time) {
  ce::FileTime ft = 0;
  if (!ce::SystemTimeToFileTime(time, &ft)) return 0;
  const int64_t seconds = (static_cast<int64_t>(ft) - kUnixEpochFileTime) / kTicksPerSecond;
  return static_cast<int32_t>(static_cast<uint32_t>(seconds));
}

SYSTEMTIME SecondsToTime(int64_t seconds) {
  const int64_t low = static_cast<int32_t>(static_cast<uint32_t>(seconds));
  SYSTEMTIME time{};
  ce::FileTimeToSystemTime(static_cast<ce::FileTime>(low * kTicksPerSecond + kUnixEpochFileTime), &time);
  return time;
}
