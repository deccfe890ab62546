// The six indicator lamps of the front panel on the key driver "KEY1:" (lamp i on line i + 8).
// Lamps: 0 normal operation, 1 frequency, 2 voltage deviation, 3 voltage THD or harmonics,
// 4 flicker, 5 unbalance.
#pragma once
#include <cstdint>

constexpr int kIndicatorLamps = 6;

// Sends `code` with the 4-byte line to "KEY1:", opening the driver on first use (once, under a
// lock; a failed open is logged and tried again on the next call). The IOCTL result.
int Key1Ioctl(uint32_t line, uint32_t code);
int IndicatorOn(int index);
int IndicatorOff(int index);
void SetIndicatorLamp(int lamp);    // lamps 0-5; others do nothing
void ResetIndicatorLamp(int lamp);  // lamps 0-5; others do nothing
void ResetAllIndicatorLamps();
