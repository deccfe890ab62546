// Harmonic limits of GB/T 14549 by supply voltage level 0..6 (380 V, 6, 10, 35, 66, 110 and
// 220 kV): voltage distortion limits and the allowed harmonic currents, orders 2 to 25, at the
// level's reference short-circuit capacity.
#pragma once

inline constexpr int kVoltLevelCount = 7;
inline constexpr int kHarmCurLimitCount = 24;

// Callers pass a level 0..6.
float GetRefShortCircuitCapacity(int level);
const float* GetHarmCurLimits(int level);
// Percent; 0 for a level outside 0..6.
float GetThdVoltageLimit(int level);
float GetOddHarmVoltageLimit(int level);
float GetEvenHarmVoltageLimit(int level);
// Scales the 24 limits by minCapacity / the level's reference capacity (MVA); 0 for a level
// outside 0..6.
int ScaleHarmCurLimits(int level, float minCapacity, float limits[kHarmCurLimitCount]);
