#include "core/harm_limits.h"

namespace {

struct VoltLevel {
  float capacity;  // reference short-circuit capacity, MVA
  float thd;       // percent
  float odd;
  float even;
};

constexpr VoltLevel kLevels[kVoltLevelCount] = {
    {10, 5.0f, 4.0f, 2.0f},  {100, 4.0f, 3.2f, 1.6f}, {100, 4.0f, 3.2f, 1.6f},  {250, 3.0f, 2.4f, 1.2f},
    {500, 3.0f, 2.4f, 1.2f}, {750, 2.0f, 1.6f, 0.8f}, {2000, 2.0f, 1.6f, 0.8f},
};

// Allowed harmonic currents (A), orders 2 to 25; the 220 kV row repeats the 110 kV row.
constexpr float kHarmCurLimits[kVoltLevelCount][kHarmCurLimitCount] = {
    {78, 62, 39, 62, 26, 44, 19, 21, 16, 28, 13, 24, 11, 12, 9.7f, 18, 8.6f, 16, 7.8f, 8.9f, 7.1f, 14, 6.5f, 12},
    {43,   34,   21,   34, 14,   24,   11,   11,   8.5f, 16,   7.1f, 13,
     6.1f, 6.8f, 5.3f, 10, 4.7f, 9.0f, 4.3f, 4.9f, 3.9f, 7.4f, 3.6f, 6.8f},
    {26,   20,   13,   20,   8.5f, 15,   6.4f, 6.8f, 5.1f, 9.3f, 4.3f, 7.9f,
     3.7f, 4.1f, 3.2f, 6.0f, 2.8f, 5.4f, 2.6f, 2.9f, 2.3f, 4.5f, 2.1f, 4.1f},
    {15,   12,   7.7f, 12,   5.1f, 8.8f, 3.8f, 4.1f, 3.1f, 5.6f, 2.6f, 4.7f,
     2.2f, 2.5f, 1.9f, 3.6f, 1.7f, 3.2f, 1.5f, 1.8f, 1.4f, 2.7f, 1.3f, 2.5f},
    {16,   13,   8.1f, 13,   5.4f, 9.3f, 4.1f, 4.3f, 3.3f, 5.9f, 2.7f, 5.0f,
     2.3f, 2.6f, 2.0f, 3.8f, 1.8f, 3.4f, 1.6f, 1.9f, 1.5f, 2.8f, 1.4f, 2.6f},
    {12,   9.6f, 6.0f, 9.6f, 4.0f, 6.8f, 3.0f, 3.2f, 2.4f, 4.3f, 2.0f, 3.7f,
     1.7f, 1.9f, 1.5f, 2.8f, 1.3f, 2.5f, 1.2f, 1.4f, 1.1f, 2.1f, 1.0f, 1.9f},
    {12,   9.6f, 6.0f, 9.6f, 4.0f, 6.8f, 3.0f, 3.2f, 2.4f, 4.3f, 2.0f, 3.7f,
     1.7f, 1.9f, 1.5f, 2.8f, 1.3f, 2.5f, 1.2f, 1.4f, 1.1f, 2.1f, 1.0f, 1.9f},
};

bool IsLevel(int level) { return level >= 0 && level < kVoltLevelCount; }

}  // namespace

float GetRefShortCircuitCapacity(int level) { return kLevels[level].capacity; }

const float* GetHarmCurLimits(int level) { return kHarmCurLimits[level]; }

float GetThdVoltageLimit(int level) { return IsLevel(level) ? kLevels[level].thd : 0.0f; }

float GetOddHarmVoltageLimit(int level) { return IsLevel(level) ? kLevels[level].odd : 0.0f; }

float GetEvenHarmVoltageLimit(int level) { return IsLevel(level) ? kLevels[level].even : 0.0f; }

int ScaleHarmCurLimits(int level, float minCapacity, float limits[kHarmCurLimitCount]) {
  if (!IsLevel(level)) return 0;
  const float factor = minCapacity / kLevels[level].capacity;
  for (int i = 0; i < kHarmCurLimitCount; ++i) limits[i] *= factor;
  return 1;
}
