// The recorder's block queue: one producer (the sample hand-off thread) and one consumer (the
// writer thread), no lock. 1500 slots hold at most 1499 blocks (59.96 s of signal).
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

#include "recording/wave_sample_block.h"

namespace ce {
class Semaphore;
}

class CWaveBlockRing {
 public:
  static constexpr uint32_t kCapacity = 1500;
  static constexpr int kChunkBlocks = 25;

  // Null when the memory cannot be had.
  static std::unique_ptr<CWaveBlockRing> Create();

  // Released by one whenever a Put leaves 25 or more blocks queued; null: none.
  void SetSemaphore(ce::Semaphore* semaphore) { m_pSemaphore.store(semaphore); }

  // Producer: copies the block in; 0 (block dropped) when the queue is full.
  int Put(const WaveSampleBlock& block);
  uint32_t Count() const;
  // Consumer: copies the `count` (1-25) oldest blocks, in order, to the chunk area and frees
  // their slots; 0 when fewer are queued.
  int TakeChunk(int count);
  const WaveSampleBlock* Chunk() const { return m_Chunk; }

 private:
  CWaveBlockRing() = default;

  std::unique_ptr<WaveSampleBlock[]> m_pSlots;
  WaveSampleBlock m_Chunk[kChunkBlocks];
  std::atomic<uint32_t> m_Read{0};
  std::atomic<uint32_t> m_Write{0};
  std::atomic<ce::Semaphore*> m_pSemaphore{nullptr};
};
