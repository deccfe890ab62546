/*
 * Serves coils, SOE records and values from formulas and builds the reply bytes a master should
 * see for them. The expected SOE bytes are written out separately from Record, so a wrong field or
 * byte order in the server shows up as a difference. Expected coils and values share their formula
 * with the source.
 */
#include "FakeDataSource.h"

#include <cstring>

unsigned char FakeDataSource::Bit(int address) {
  // The first test wins: address 15 fits both and gives 1, while 8 gives 2.
  if (address % 3 == 0) return 1;
  return address % 7 == 1 ? 2 : 0;
}

// Bytes 0..7 = 8*index + k, field at 12 = 0x3300 + index, field at 14 = 0x4480 + index,
// byte 16 = 0xC0 + index; every other byte 0xEE (never sent).
void FakeDataSource::Record(int index, unsigned char* record) {
  std::memset(record, 0xEE, kMbSoeRecordSize);
  for (int k = 0; k < 8; ++k) record[k] = static_cast<unsigned char>(8 * index + k);
  const uint16_t at12 = static_cast<uint16_t>(0x3300 + index), at14 = static_cast<uint16_t>(0x4480 + index);
  std::memcpy(record + 12, &at12, 2);
  std::memcpy(record + 14, &at14, 2);
  record[16] = static_cast<unsigned char>(0xC0 + index);
}

int FakeDataSource::GetSoeRecord(int index, unsigned char* record) {
  if (index < 0 || index >= soeCount) return 0;
  Record(index, record);
  return 1;
}

int FakeDataSource::GetBit(int address, unsigned char* bit) {
  *bit = Bit(address);
  return 1;
}

int FakeDataSource::GetValue(int index, uint32_t* value) {
  *value = Value(index);
  return 1;
}

// Addresses 0 to 7 give 0x49, with bits 0, 3 and 6 set; the 2 at address 1 counts as clear.
std::vector<uint8_t> CoilBytes(int start, int count) {
  std::vector<uint8_t> bytes((count + 7) / 8, 0);
  for (int k = 0; k < count; ++k) {
    if (FakeDataSource::Bit(start + k) == 1) bytes[k / 8] |= static_cast<uint8_t>(1 << (k % 8));
  }
  return bytes;
}

std::vector<uint8_t> SoeBytes(int index) {
  std::vector<uint8_t> bytes;
  // The cast wraps at 256 here as it does in Record: index 49 with k = 7 gives 399, stored as 143.
  for (int k = 0; k < 8; ++k) bytes.push_back(static_cast<uint8_t>(8 * index + k));
  bytes.push_back(static_cast<uint8_t>(0x80 + index));  // low byte of the field at 14
  bytes.push_back(static_cast<uint8_t>(index));         // low byte of the field at 12
  bytes.push_back(static_cast<uint8_t>(0xC0 + index));
  return bytes;
}

std::vector<uint8_t> ValueBytes(int firstIndex, int count) {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < count; ++i) {
    // Value(1) is 0xA1010203 and gives 03 02 01 A1.
    const uint32_t v = FakeDataSource::Value(firstIndex + i);
    for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<uint8_t>(v >> (8 * b)));  // little-endian host
  }
  return bytes;
}
