// AD sampler: reads the eight channels from the sampling driver "GPM1:", cuts them into blocks
// of 1024 samples per channel and hands each block to one consumer. A reader thread fills a
// double buffer; a send thread passes each filled block on (the consumer runs there).
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include <board/driver.h>
#include <ce/sync.h>
#include <ce/thread.h>
#include <ce/time.h>

#include "records/ad_sample_block.h"

class CCallbackBase;

class CAdSampler {
 public:
  static constexpr int kReaderPriority = 98;
  static constexpr int kSendPriority = 99;
  static constexpr uint32_t kDefaultControl = 0x8A01;
  static constexpr uint32_t kDefaultFifoClear = 1;
  static constexpr uint32_t kDefaultMultiplier = 3;

  CAdSampler();
  ~CAdSampler();
  CAdSampler(const CAdSampler&) = delete;
  CAdSampler& operator=(const CAdSampler&) = delete;

  int OpenDevice();  // "GPM1:"; 1 when open
  void CloseDevice();

  // The consumer's Call receives an AdSampleBlock*; it is not owned and must outlive the
  // sampling.
  void SetConsumer(CCallbackBase* consumer);
  void ClearConsumer();

  int Start();  // 0 when running already or the threads cannot be started
  // Start without threads: the caller steps the reader with ReadOnce and takes blocks with
  // WaitBlock (tests).
  int StartStepped();
  int Stop();  // 1
  int Enable();
  int Arm();
  int SetParams(uint32_t control, uint32_t fifoClear, uint32_t multiplier);
  int ReadRegister(uint32_t index, uint32_t* value);
  int ReadStatus(uint32_t* value);
  // Only while no send thread exists: bits 0-3 select channels 1-4; returns the block-group
  // count (highest set bit + 1), 0 while sending.
  int SetChannelMask(uint32_t mask);
  // Waits for the next filled block and gives its half of the ring back to the reader; null
  // when stopped.
  AdSampleBlock* WaitBlock();

  // One pass of the reader thread's loop (one driver read); tests drive it directly.
  void ReadOnce();
  const AdSampleBlock* Block(int index) const;
  int BlockGroupCount() const { return m_BlockGroupCount; }

 private:
  bool Prepare();
  int StartThreads();
  void StopThreads();
  void ReaderProc();
  void SendProc();
  void FinishBlock(const uint8_t* trailer);
  bool Send(uint32_t code, uint32_t value);

  std::vector<int> m_ChannelList;
  int m_BlockGroupCount = 1;
  int m_SendIndex = 0;
  int m_ReaderIndex = 0;
  std::vector<AdSampleBlock> m_Blocks;
  std::atomic<CCallbackBase*> m_pConsumer{nullptr};
  std::atomic<bool> m_Running{false};
  std::atomic<board::Handle> m_hDevice{board::kInvalidHandle};
  std::unique_ptr<ce::Thread> m_SendThread;
  std::unique_ptr<ce::Event> m_SendEvent;
  std::unique_ptr<ce::Thread> m_ReaderThread;
  std::unique_ptr<ce::Event> m_RestartEvent;
  ce::Event m_StopEvent{true, false};  // ends a read back-off or a wait for a free half
  // Halves of the ring the reader may fill: the reader takes one at the start of a block, the
  // sender gives it back when the consumer has had it, so a slow consumer never sees a block
  // being overwritten (the reader waits and the converter's FIFO takes up the delay).
  ce::Semaphore m_FreeHalves{2, 2};
  bool m_HoldsHalf = false;
  uint32_t m_ControlWord = kDefaultControl;
  uint32_t m_FifoClear = kDefaultFifoClear;
  uint32_t m_Multiplier = kDefaultMultiplier;

  // Reader state.
  int m_Position = 0;
  uint16_t m_ReadCount = 0;
  int m_FailedReads = 0;  // consecutive failed reads
};

class CAdSamplerHandle {
 public:
  int Create();   // a new sampler with its driver open; 1 when it opened
  int Destroy();  // stops and deletes; the stop result
  CAdSampler* operator->() const { return m_pSampler.get(); }
  CAdSampler* Get() const { return m_pSampler.get(); }

  void SetConsumer(CCallbackBase* consumer);
  void ClearConsumer();
  int Start();
  int Stop();
  int Enable();
  int SetParams(uint32_t control, uint32_t fifoClear, uint32_t multiplier);
  int ReadStatus(uint32_t* value);
  int SetChannelMask(uint32_t mask);  // -1 without a sampler
  AdSampleBlock* WaitBlock();

 private:
  std::unique_ptr<CAdSampler> m_pSampler;
};
