#include "core/ad_sampler.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include <board/ioctl.h>
#include <ce/debug.h>

#include "foundation/callback.h"
#include "foundation/system_helpers.h"

namespace {

// Frame positions 0, 2, 4, 6 carry channels 0-3, positions 1, 3, 5, 7 channels 4-7.
constexpr int kChannelOfPosition[kAdChannels] = {0, 4, 1, 5, 2, 6, 3, 7};
constexpr uint32_t kReaderJoinMs = 40;
constexpr uint32_t kSenderJoinMs = 100;
constexpr uint32_t kLateJoinMs = 2000;
constexpr int kMaxBackOffMs = 100;

}  // namespace

CAdSampler::CAdSampler() : m_ChannelList{1} {}

CAdSampler::~CAdSampler() {
  Stop();
  CloseDevice();
}

int CAdSampler::OpenDevice() {
  m_hDevice = board::Open("GPM1:");
  return m_hDevice != board::kInvalidHandle ? 1 : 0;
}

void CAdSampler::CloseDevice() {
  if (m_hDevice == board::kInvalidHandle) return;
  Send(board::gpm::kSetControl, 0);
  board::Close(m_hDevice.exchange(board::kInvalidHandle));
}

void CAdSampler::SetConsumer(CCallbackBase* consumer) { m_pConsumer = consumer; }

void CAdSampler::ClearConsumer() { m_pConsumer = nullptr; }

bool CAdSampler::Send(uint32_t code, uint32_t value) {
  return board::IoControl(m_hDevice, code, &value, sizeof(value), nullptr, 0, nullptr);
}

bool CAdSampler::Prepare() {
  if (m_Running) return false;
  if (m_BlockGroupCount < 1) {
    WriteSysLog("AD sampler: no channel selected, sampling not started", 0);
    return false;
  }
  m_Running = true;
  m_Blocks.assign(2 * m_BlockGroupCount, AdSampleBlock{});
  for (auto& block : m_Blocks) ce::GetLocalTime(&block.time);
  m_SendIndex = m_ReaderIndex = 0;
  m_Position = 0;
  m_FailedReads = 0;
  m_StopEvent.Reset();
  while (m_FreeHalves.Count() < 2) m_FreeHalves.Release();
  m_HoldsHalf = false;
  m_RestartEvent = std::make_unique<ce::Event>(false, false);
  m_SendEvent = std::make_unique<ce::Event>(false, false);
  return true;
}

int CAdSampler::Start() {
  if (!Prepare()) return 0;
  if (!StartThreads()) {
    m_Running = false;
    m_Blocks.clear();
    return 0;
  }
  Arm();
  return 1;
}

int CAdSampler::StartStepped() {
  if (!Prepare()) return 0;
  Arm();
  return 1;
}

int CAdSampler::StartThreads() {
  m_ReaderThread = std::make_unique<ce::Thread>();
  if (!m_ReaderThread->Start([this] { ReaderProc(); }, "AD reader")) {
    ce::DebugOutput("Create AD reader Thread Failed\r\n");
    m_ReaderThread.reset();
    return 0;
  }
  m_ReaderThread->SetPriority(kReaderPriority);  // reported as applied even when not
  m_SendThread = std::make_unique<ce::Thread>();
  if (!m_SendThread->Start([this] { SendProc(); }, "AD send")) {
    ce::DebugOutput("Create AD Send Thread Failed\r\n");
    m_SendThread.reset();
    StopThreads();
    return 0;
  }
  m_SendThread->SetPriority(kSendPriority);
  return 1;
}

int CAdSampler::Stop() {
  if (!m_Running) return 1;
  m_Running = false;
  StopThreads();
  CloseDevice();
  m_Blocks.clear();
  return 1;
}

// Ends both threads without killing them: re-enabling the converter releases a read that
// waits for data, the stop event ends a back-off, and closing the driver ends any read.
void CAdSampler::StopThreads() {
  if (!m_ReaderThread) return;
  Enable();
  m_StopEvent.Set();
  if (!m_ReaderThread->Join(kReaderJoinMs)) {
    CloseDevice();
    if (!m_ReaderThread->Join(kLateJoinMs)) {
      WriteSysLog("AD sampler: reader thread did not end", 0);
      m_ReaderThread->Detach();
    }
  }
  if (m_SendThread) {
    m_SendEvent->Set();
    if (!m_SendThread->Join(kSenderJoinMs) && !m_SendThread->Join(kLateJoinMs)) {
      WriteSysLog("AD sampler: send thread did not end", 0);
      m_SendThread->Detach();
    }
  }
  m_ReaderThread.reset();
  m_SendThread.reset();
}

int CAdSampler::Enable() {
  return Send(board::gpm::kSetMultiplier, m_Multiplier << 16 | 4) && Send(board::gpm::kClearFifo, m_FifoClear) &&
                 Send(board::gpm::kSetControl, m_ControlWord) && Send(board::gpm::kClearFifo, m_FifoClear)
             ? 1
             : 0;
}

int CAdSampler::Arm() {
  if (!Send(board::gpm::kSetMultiplier, m_Multiplier << 16 | 4) || !Send(board::gpm::kClearFifo, m_FifoClear) ||
      !Send(board::gpm::kSetControl, m_ControlWord & ~board::gpm::kEnableBit)) {
    return 0;
  }
  if (m_RestartEvent) m_RestartEvent->Set();
  return Send(board::gpm::kClearFifo, m_FifoClear) ? 1 : 0;
}

int CAdSampler::SetParams(uint32_t control, uint32_t fifoClear, uint32_t multiplier) {
  m_ControlWord = control;
  m_FifoClear = fifoClear;
  m_Multiplier = multiplier;
  return m_Running ? Arm() : 1;
}

int CAdSampler::ReadRegister(uint32_t index, uint32_t* value) {
  uint32_t returned = 0;
  return board::IoControl(m_hDevice, board::gpm::kReadRegister, &index, sizeof(index), value, sizeof(*value), &returned)
             ? 1
             : 0;
}

int CAdSampler::ReadStatus(uint32_t* value) { return ReadRegister(board::gpm::kStatusRegister, value); }

int CAdSampler::SetChannelMask(uint32_t mask) {
  if (m_SendThread) return 0;
  std::vector<int> channels;
  int count = 0;
  for (int bit = 0; bit < 4; ++bit) {
    if (mask >> bit & 1) {
      channels.push_back(bit + 1);
      count = bit + 1;
    }
  }
  if (count != m_BlockGroupCount) {
    m_ChannelList = std::move(channels);
    m_BlockGroupCount = count;
  }
  return count;
}

AdSampleBlock* CAdSampler::WaitBlock() {
  if (!m_Running || !m_SendEvent || m_SendEvent->Wait() != ce::WaitResult::Signaled || !m_Running) {
    return nullptr;
  }
  AdSampleBlock* block = &m_Blocks[m_SendIndex];
  m_SendIndex ^= 1;
  m_FreeHalves.Release();
  return block;
}

const AdSampleBlock* CAdSampler::Block(int index) const {
  return index >= 0 && index < static_cast<int>(m_Blocks.size()) ? &m_Blocks[index] : nullptr;
}

void CAdSampler::ReaderProc() {
  while (m_Running) ReadOnce();
}

void CAdSampler::ReadOnce() {
  if (m_Blocks.empty()) return;
  uint8_t buffer[board::gpm::kReadBytes] = {};
  uint32_t got = 0;
  if (!board::Read(m_hDevice, buffer, sizeof(buffer), &got) || got != sizeof(buffer)) {
    // A failing driver is logged once and polled with a growing pause, never spun on.
    if (m_FailedReads++ == 0) {
      WriteSysLog(std::string("AD sampler: reading GPM1: failed: ") + board::ErrorText(board::LastError()), 1);
    }
    int pause = std::min(kMaxBackOffMs, 1 << std::min(m_FailedReads, 7));
    m_StopEvent.Wait(static_cast<uint32_t>(pause));
    return;
  }
  if (m_FailedReads > 0) {
    WriteSysLog("AD sampler: reading GPM1: resumed after " + std::to_string(m_FailedReads) + " failed reads", 1);
    m_FailedReads = 0;
  }
  if (m_RestartEvent->Wait(0) == ce::WaitResult::Signaled) m_Position = 0;
  if (!m_HoldsHalf) {
    if (ce::WaitForAny({&m_FreeHalves, &m_StopEvent}, ce::kInfinite) != 0) return;
    m_HoldsHalf = true;
  }
  AdSampleBlock& block = m_Blocks[m_ReaderIndex];
  if (m_Position == 0) ce::GetLocalTime(&block.time);
  for (int n = 0; n < board::gpm::kFramesPerRead; ++n) {
    int16_t frame[kAdChannels];
    std::memcpy(frame, buffer + n * sizeof(frame), sizeof(frame));
    for (int p = 0; p < kAdChannels; ++p) {
      block.samples[kChannelOfPosition[p] * kAdBlockSamples + m_Position + n] = frame[p];
    }
  }
  m_Position += board::gpm::kFramesPerRead;
  ++m_ReadCount;
  if (m_Position == kAdBlockSamples) FinishBlock(buffer + board::gpm::kFramesPerRead * 16);
}

void CAdSampler::FinishBlock(const uint8_t* trailer) {
  AdSampleBlock& block = m_Blocks[m_ReaderIndex];
  uint16_t hardCount;
  std::memcpy(&hardCount, trailer + board::gpm::kTrailerIntCountOffset, sizeof(hardCount));
  std::memcpy(&block.drvWord, trailer + board::gpm::kTrailerWordOffset, sizeof(block.drvWord));
  block.hwIntCount = hardCount;
  block.readCount = m_ReadCount;
  m_ReaderIndex ^= 1;
  if (m_ReadCount != hardCount) {
    char line[80];
    std::snprintf(line, sizeof(line), "[AD Sample] soft int : %d    hard int : %d\r\n", m_ReadCount, hardCount);
    ce::DebugOutput(line);
    m_ReadCount = hardCount;
  }
  m_Position = 0;
  m_HoldsHalf = false;
  m_SendEvent->Set();
}

void CAdSampler::SendProc() {
  for (;;) {
    m_SendEvent->Wait();
    if (!m_Running) return;
    for (int i = 0; i < m_BlockGroupCount; ++i) {
      if (CCallbackBase* consumer = m_pConsumer) consumer->Call(&m_Blocks[m_SendIndex + i]);
    }
    m_SendIndex ^= 1;
    m_FreeHalves.Release();
  }
}

int CAdSamplerHandle::Create() {
  m_pSampler = std::make_unique<CAdSampler>();
  return m_pSampler->OpenDevice();
}

int CAdSamplerHandle::Destroy() {
  if (!m_pSampler) return 0;
  int result = m_pSampler->Stop();
  m_pSampler.reset();
  return result;
}

void CAdSamplerHandle::SetConsumer(CCallbackBase* consumer) {
  if (m_pSampler) m_pSampler->SetConsumer(consumer);
}
void CAdSamplerHandle::ClearConsumer() {
  if (m_pSampler) m_pSampler->ClearConsumer();
}
int CAdSamplerHandle::Start() { return m_pSampler ? m_pSampler->Start() : 0; }
int CAdSamplerHandle::Stop() { return m_pSampler ? m_pSampler->Stop() : 0; }
int CAdSamplerHandle::Enable() { return m_pSampler ? m_pSampler->Enable() : 0; }
int CAdSamplerHandle::SetParams(uint32_t control, uint32_t fifoClear, uint32_t multiplier) {
  return m_pSampler ? m_pSampler->SetParams(control, fifoClear, multiplier) : 0;
}
int CAdSamplerHandle::ReadStatus(uint32_t* value) { return m_pSampler ? m_pSampler->ReadStatus(value) : 0; }
int CAdSamplerHandle::SetChannelMask(uint32_t mask) { return m_pSampler ? m_pSampler->SetChannelMask(mask) : -1; }
AdSampleBlock* CAdSamplerHandle::WaitBlock() { return m_pSampler ? m_pSampler->WaitBlock() : nullptr; }
