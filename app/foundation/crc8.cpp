#include "foundation/crc8.h"

#include <array>

namespace {

constexpr std::array<uint8_t, 256> MakeTable() {
  std::array<uint8_t, 256> table{};
  for (int i = 0; i < 256; ++i) {
    uint8_t crc = static_cast<uint8_t>(i);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0x8C : crc >> 1;
    table[i] = crc;
  }
  return table;
}

constexpr std::array<uint8_t, 256> kTable = MakeTable();

}  // namespace

uint8_t Crc8(uint8_t start, const uint8_t* bytes, size_t length) {
  uint8_t crc = start;
  for (size_t i = 0; i < length; ++i) crc = kTable[crc ^ bytes[i]];
  return crc;
}
