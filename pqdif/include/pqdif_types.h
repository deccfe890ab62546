// Basic value types of PQDIF files: fixed-width numbers, the 16-byte GUID and the PQDIF time stamp.
#pragma once
#include <cstdint>

using BOOL1 = uint8_t;
using BOOL2 = uint16_t;
using BOOL4 = int32_t;
using CHAR1 = char;
using CHAR2 = char16_t;
using INT1 = int8_t;
using INT2 = int16_t;
using INT4 = int32_t;
using UINT1 = uint8_t;
using UINT2 = uint16_t;
using UINT4 = uint32_t;
using REAL4 = float;
using REAL8 = double;
struct COMPLEX8 {
  REAL4 re, im;
};
struct COMPLEX16 {
  REAL8 re, im;
};

// Stored as its first field (4 bytes), two 2-byte fields, then 8 bytes, all little-endian, so
// its memory image on this processor is its file image.
struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
static_assert(sizeof(GUID) == 16);

#pragma pack(push, 4)
// Days since 1899-12-30 and seconds added to the start of that day, with no gap between them.
struct TIMESTAMPPQDIF {
  UINT4 day;
  REAL8 sec;
};
#pragma pack(pop)
static_assert(sizeof(TIMESTAMPPQDIF) == 12);

// Physical type codes.
enum : INT4 {
  ID_PHYS_TYPE_BOOLEAN1 = 1,
  ID_PHYS_TYPE_BOOLEAN2 = 2,
  ID_PHYS_TYPE_BOOLEAN4 = 3,
  ID_PHYS_TYPE_CHAR1 = 10,
  ID_PHYS_TYPE_CHAR2 = 11,
  ID_PHYS_TYPE_INTEGER1 = 20,
  ID_PHYS_TYPE_INTEGER2 = 21,
  ID_PHYS_TYPE_INTEGER4 = 22,
  ID_PHYS_TYPE_UNS_INTEGER1 = 30,
  ID_PHYS_TYPE_UNS_INTEGER2 = 31,
  ID_PHYS_TYPE_UNS_INTEGER4 = 32,
  ID_PHYS_TYPE_REAL4 = 40,
  ID_PHYS_TYPE_REAL8 = 41,
  ID_PHYS_TYPE_COMPLEX8 = 42,
  ID_PHYS_TYPE_COMPLEX16 = 43,
  ID_PHYS_TYPE_TIMESTAMPPQDIF = 50,
  ID_PHYS_TYPE_GUID = 60,
};

// Size in bytes of one value of a physical type; 1 for any code outside the table.
INT4 GetNumBytesByType(INT4 physicalType);

inline bool IsGuidEqual(const GUID& a, const GUID& b) {
  const auto* x = reinterpret_cast<const uint8_t*>(&a);
  const auto* y = reinterpret_cast<const uint8_t*>(&b);
  for (int i = 0; i < 16; ++i)
    if (x[i] != y[i]) return false;
  return true;
}
inline bool IsGuidDifferent(const GUID& a, const GUID& b) { return !IsGuidEqual(a, b); }
