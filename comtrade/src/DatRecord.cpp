#include "DatRecord.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace orvex {
namespace {

void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void PutU32(uint8_t* p, uint32_t v) {
  PutU16(p, static_cast<uint16_t>(v));
  PutU16(p + 2, static_cast<uint16_t>(v >> 16));
}

uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint8_t* SampleAt(const ComtradeChannelData& d, int32_t k) {
  return static_cast<uint8_t*>(d.data) + static_cast<std::ptrdiff_t>(d.stride) * k;
}

int32_t RecordSize(const std::vector<ComtradeChannelData>& analog, const std::vector<ComtradeChannelData>& digital) {
  return GetDatRecordSize(static_cast<int32_t>(analog.size()), static_cast<int32_t>(digital.size()));
}

}  // namespace

int32_t GetDatRecordSize(int32_t analogCount, int32_t digitalCount) {
  return (analogCount + (digitalCount + 15) / 16 + 4) * 2;
}

int32_t PackDatRecords(uint8_t* out, int32_t freeBytes, int32_t pending, int32_t* packed, int32_t firstSource,
                       const std::vector<ComtradeChannelData>& analog, const std::vector<ComtradeChannelData>& digital,
                       const DatStamps& stamps) {
  const int32_t size = RecordSize(analog, digital);
  const int32_t n = std::max(0, std::min(freeBytes / size, pending));
  uint8_t* p = out;
  for (int32_t j = 0; j < n; ++j) {
    const int32_t k = firstSource + j;
    const uint32_t number = stamps.firstSampleNumber + static_cast<uint32_t>(j);
    const auto stamp =
        stamps.baseStamp + static_cast<uint64_t>(std::llround((number - stamps.baseSample) * stamps.step));
    PutU32(p, number);
    PutU32(p + 4, static_cast<uint32_t>(stamp));
    p += 8;
    for (const ComtradeChannelData& d : analog) {
      int16_t v;
      std::memcpy(&v, SampleAt(d, k), sizeof v);
      // -32768 marks a missing sample in binary data.
      PutU16(p, static_cast<uint16_t>(std::max<int16_t>(v, -32767)));
      p += 2;
    }
    for (size_t g = 0; g < digital.size(); g += 16) {
      uint16_t word = 0;
      for (size_t i = 0; i < 16 && g + i < digital.size(); ++i) {
        if (*SampleAt(digital[g + i], k) != 0) word = static_cast<uint16_t>(word | (1u << i));
      }
      PutU16(p, word);
      p += 2;
    }
  }
  *packed = n;
  return n * size;
}

int32_t UnpackDatRecords(const uint8_t* in, int32_t available, int32_t wanted, int32_t* unpacked, int32_t firstDest,
                         const std::vector<ComtradeChannelData>& analog,
                         const std::vector<ComtradeChannelData>& digital) {
  const int32_t size = RecordSize(analog, digital);
  const int32_t n = std::max(0, std::min(wanted, available / size));
  const uint8_t* p = in;
  for (int32_t j = 0; j < n; ++j) {
    const int32_t k = firstDest + j;
    p += 8;
    for (const ComtradeChannelData& d : analog) {
      const auto v = static_cast<int16_t>(GetU16(p));
      std::memcpy(SampleAt(d, k), &v, sizeof v);
      p += 2;
    }
    for (size_t g = 0; g < digital.size(); g += 16) {
      const uint16_t word = GetU16(p);
      for (size_t i = 0; i < 16 && g + i < digital.size(); ++i) *SampleAt(digital[g + i], k) = (word >> i) & 1u;
      p += 2;
    }
  }
  *unpacked = n;
  return n * size;
}

}  // namespace orvex
