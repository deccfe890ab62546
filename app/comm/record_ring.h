// A bounded FIFO of fixed-size records with its own lock, held only for one put, get or clear.
// It keeps capacity + 1 slots and holds at most `capacity` records.
#pragma once
#include <cstdint>
#include <memory>
#include <new>

#include "foundation/lock.h"

template <class Record>
class RecordRing {
 public:
  // A failed allocation leaves the ring without slots: every put fails.
  explicit RecordRing(uint32_t capacity)
      : m_Slots(new (std::nothrow) Record[capacity + 1]), m_SlotCount(m_Slots ? capacity + 1 : 0) {}

  // 1, or 0 when full.
  int32_t Put(const Record& record) {
    CAutoLock guard(&m_Lock);
    if (m_SlotCount == 0 || (m_Write + 1) % m_SlotCount == m_Read) return 0;
    m_Slots[m_Write] = record;
    m_Write = (m_Write + 1) % m_SlotCount;
    return 1;
  }
  // Removes the oldest record into `out`; 1, or 0 when empty.
  int32_t Get(Record* out) {
    CAutoLock guard(&m_Lock);
    if (m_Read == m_Write) return 0;
    *out = m_Slots[m_Read];
    m_Read = (m_Read + 1) % m_SlotCount;
    return 1;
  }
  void Clear() {
    CAutoLock guard(&m_Lock);
    m_Read = m_Write = 0;
  }

 private:
  std::unique_ptr<Record[]> m_Slots;
  uint32_t m_SlotCount;
  uint32_t m_Read = 0;
  uint32_t m_Write = 0;
  CLock m_Lock;
};
