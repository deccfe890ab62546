// The slave's data map.
#pragma once
#include <cstdint>

// Coils 0 .. 403, read with function code 1.
constexpr uint16_t kMbCoilCount = 404;

// SOE records 0 .. 49 on function code 2: address high byte = first record, low byte = number of
// records (always 1), quantity 88 bits (11 bytes) per record. Address 0xFFFF with quantity 16
// asks for the number of records.
constexpr uint16_t kMbSoeCountAddress = 0xFFFF;
constexpr uint16_t kMbSoeCountQuantity = 16;
constexpr int kMbSoeRecordLimit = 50;
constexpr int kMbSoeRecordBits = 88;
constexpr int kMbSoeReplyBytes = 11;

// 32-bit values in register pairs from register 8192 up to 10719, read with function code 4.
constexpr uint16_t kMbFirstRegister = 8192;
constexpr uint32_t kMbRegisterEnd = 10720;
constexpr uint16_t kMbMaxRegisters = 62;
