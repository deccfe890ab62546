#include "core/stat_ring.h"

#include <algorithm>
#include <new>

int CStatRingBuffer::Create(uint32_t n) {
  try {
    m_Slots.assign(n + 1, StatRecord{});
  } catch (const std::bad_alloc&) {
    return 0;
  }
  m_SlotCount = n + 1;
  m_Read = m_Write = 0;
  return 1;
}

int CStatRingBuffer::Put(const StatRecord& record) {
  CLockGuard guard(&m_Lock);
  if (m_SlotCount == 0) return 0;
  const uint32_t write = m_Write;
  const uint32_t next = (write + 1) % m_SlotCount;
  if (next == m_Read) return 0;
  m_Slots[write] = record;
  m_Write = next;
  return 1;
}

int CStatRingBuffer::Get(StatRecord* record) {
  CLockGuard guard(&m_Lock);
  const uint32_t read = m_Read;
  if (read == m_Write) return 0;
  *record = m_Slots[read];
  m_Read = (read + 1) % m_SlotCount;
  return 1;
}

uint32_t CStatRingBuffer::GetCount() const {
  if (m_SlotCount == 0) return 0;
  return (m_Write + m_SlotCount - m_Read) % m_SlotCount;
}

void DrainStatistics(CStatRingBuffer* ring, StatBlocks* out) {
  float* max = out->data();
  float* avg = max + kStatValues;
  float* min = avg + kStatValues;
  float* max2 = min + kStatValues;
  std::array<float, kStatValues> sum{};
  std::fill_n(max, kStatValues, -1.0e8f);
  std::fill_n(min, kStatValues, 1.0e8f);
  const uint32_t n = ring->GetCount();
  StatRecord record;
  uint32_t taken = 0;
  for (uint32_t k = 0; k < n && ring->Get(&record); ++k, ++taken) {
    for (int i = 0; i < kStatValues; ++i) {
      max[i] = std::max(max[i], record[i]);
      min[i] = std::min(min[i], record[i]);
      sum[i] += record[i];
    }
  }
  for (int i = 0; i < kStatValues; ++i) {
    avg[i] = taken == 0 ? 0.0f : sum[i] / static_cast<float>(taken);
    max2[i] = max[i];
  }
}
