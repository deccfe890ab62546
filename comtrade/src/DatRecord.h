// Binary DAT records: u32 sample number, u32 time stamp (microseconds), one i16 per analog
// channel, one u16 status word per 16 digital channels; little-endian, back to back.
#pragma once
#include <cstdint>
#include <vector>

#include "comtrade.h"

namespace orvex {

// Record size in bytes: (analog + (digital + 15) / 16 + 4) x 2.
int32_t GetDatRecordSize(int32_t analogCount, int32_t digitalCount);

// Sample numbers and time stamps of packed records: the record with sample number n carries
// baseStamp + round((n - baseSample) x step) microseconds (the file field keeps the low 32 bits).
struct DatStamps {
  uint32_t firstSampleNumber;  // of the first record packed
  uint32_t baseSample;
  uint64_t baseStamp;
  double step;  // microseconds per record
};

// Packs min(free / record size, pending) records taking source samples firstSource, firstSource
// + 1, ... of the data references into `out`; returns the bytes packed.
int32_t PackDatRecords(uint8_t* out, int32_t freeBytes, int32_t pending, int32_t* packed, int32_t firstSource,
                       const std::vector<ComtradeChannelData>& analog, const std::vector<ComtradeChannelData>& digital,
                       const DatStamps& stamps);

// Unpacks min(wanted, available / record size) records into destination samples firstDest,
// firstDest + 1, ... of the data references; returns the bytes consumed.
int32_t UnpackDatRecords(const uint8_t* in, int32_t available, int32_t wanted, int32_t* unpacked, int32_t firstDest,
                         const std::vector<ComtradeChannelData>& analog,
                         const std::vector<ComtradeChannelData>& digital);

}  // namespace orvex
