#include "recording/wave_block_ring.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "ce/sync.h"

std::unique_ptr<CWaveBlockRing> CWaveBlockRing::Create() {
  std::unique_ptr<CWaveBlockRing> ring(new (std::nothrow) CWaveBlockRing);
  if (!ring) return nullptr;
  ring->m_pSlots.reset(new (std::nothrow) WaveSampleBlock[kCapacity]);
  if (!ring->m_pSlots) return nullptr;
  return ring;
}

int CWaveBlockRing::Put(const WaveSampleBlock& block) {
  const uint32_t write = m_Write.load(std::memory_order_relaxed);
  const uint32_t next = (write + 1) % kCapacity;
  if (next == m_Read.load(std::memory_order_acquire)) return 0;
  std::memcpy(&m_pSlots[write], &block, sizeof block);
  m_Write.store(next, std::memory_order_release);
  ce::Semaphore* semaphore = m_pSemaphore.load();
  // A release beyond the semaphore's maximum fails; the writer is awake then anyway.
  if (semaphore != nullptr && Count() >= kChunkBlocks) semaphore->Release();
  return 1;
}

uint32_t CWaveBlockRing::Count() const {
  const uint32_t write = m_Write.load(std::memory_order_acquire);
  const uint32_t read = m_Read.load(std::memory_order_acquire);
  return write >= read ? write - read : kCapacity + write - read;
}

int CWaveBlockRing::TakeChunk(int count) {
  if (count < 1 || count > kChunkBlocks || Count() < static_cast<uint32_t>(count)) return 0;
  const uint32_t read = m_Read.load(std::memory_order_relaxed);
  const uint32_t first = std::min<uint32_t>(count, kCapacity - read);
  std::memcpy(m_Chunk, &m_pSlots[read], first * sizeof(WaveSampleBlock));
  std::memcpy(m_Chunk + first, &m_pSlots[0], (count - first) * sizeof(WaveSampleBlock));
  m_Read.store((read + count) % kCapacity, std::memory_order_release);
  return 1;
}
