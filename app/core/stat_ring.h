// The per-record statistics values (StatRecord, 312 f32) and the ring that holds them between
// two one-interval statistics jobs.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "foundation/lock.h"

inline constexpr int kStatValues = 312;
using StatRecord = std::array<float, kStatValues>;

class CStatRingBuffer {
 public:
  CStatRingBuffer() = default;
  CStatRingBuffer(const CStatRingBuffer&) = delete;
  CStatRingBuffer& operator=(const CStatRingBuffer&) = delete;

  // Room for n records; 0 when it cannot be allocated.
  int Create(uint32_t n);
  // 1, or 0 when full (the record is dropped).
  int Put(const StatRecord& record);
  // 1, or 0 when empty.
  int Get(StatRecord* record);
  uint32_t GetCount() const;

 private:
  std::vector<StatRecord> m_Slots;
  uint32_t m_SlotCount = 0;  // capacity + 1
  std::atomic<uint32_t> m_Read{0};
  std::atomic<uint32_t> m_Write{0};
  CLockSection m_Lock;
};

// The statistics block of a one-interval job: maximum, average, minimum and maximum again,
// 312 values each, over every record drained from the ring. An empty ring gives maxima
// -1.0e8, minima 1.0e8 and averages 0.
using StatBlocks = std::array<float, 4 * kStatValues>;
void DrainStatistics(CStatRingBuffer* ring, StatBlocks* out);
