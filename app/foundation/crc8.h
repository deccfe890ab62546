// Dallas/Maxim 1-Wire CRC-8 (reflected polynomial 0x8C, x^8 + x^5 + x^4 + 1), table-driven.
#pragma once
#include <cstddef>
#include <cstdint>

// crc = start; for each byte b: crc = table[crc ^ b]. A length of 0 returns `start`.
uint8_t Crc8(uint8_t start, const uint8_t* bytes, size_t length);
