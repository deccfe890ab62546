// A host's data source with contents that follow simple formulas, so replies can be checked
// byte by byte.
#pragma once
#include <cstdint>
#include <vector>

#include "Pellan.h"

class FakeDataSource final : public pellan::IMbDataSource {
 public:
  int soeCount = 50;

  // Coil k: 1 when k % 3 == 0; 2 (neither set nor clear) when k % 7 == 1; else 0.
  static unsigned char Bit(int address);
  static uint32_t Value(int index) { return 0xA1000000u + static_cast<uint32_t>(index) * 0x10203u; }
  static void Record(int index, unsigned char* record);

  int GetSoeCount() override { return soeCount; }
  int GetSoeRecord(int index, unsigned char* record) override;
  int GetBit(int address, unsigned char* bit) override;
  int GetValue(int index, uint32_t* value) override;
};

// Expected reply data: coil bytes (least significant bit first), 11 SOE bytes, value bytes.
std::vector<uint8_t> CoilBytes(int start, int count);
std::vector<uint8_t> SoeBytes(int index);
std::vector<uint8_t> ValueBytes(int firstIndex, int count);
