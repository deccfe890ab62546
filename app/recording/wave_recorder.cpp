#include "recording/wave_recorder.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <string>

#include "ce/debug.h"
#include "foundation/message_hub.h"
#include "foundation/module_paths.h"
#include "foundation/system_helpers.h"
#include "foundation/wire_conn_mgr.h"
#include "recording/record_cleanup.h"
#include "recording/storage_folder.h"
#include "recording/wave_block_ring.h"
#include "recording/wave_convert.h"

namespace {

constexpr int32_t kSemaphoreMaximum = 100;

// To the system log and the debug output, so that a failed start says why where it is run.
void Fail(const char* what) {
  const std::string text = std::string("wave recorder: ") + what;
  WriteSysLog(text, 0);
  ce::DebugOutput(text + "\r\n");
}

}  // namespace

CWaveRecorder& CWaveRecorder::GetInstance() {
  static CWaveRecorder recorder;
  return recorder;
}

CWaveRecorder::CWaveRecorder() = default;

CWaveRecorder::~CWaveRecorder() { Release(); }

int CWaveRecorder::Init(const WAVECALIBPARAM& param) {
  std::lock_guard<std::mutex> guard(m_Lock);
  if (m_State != kNotInitialised) {
    Fail("started already; Release comes first");
    return 0;
  }
  if (!m_Calib.Build(param)) {
    Fail("no memory for the calibration tables");
    return 0;
  }
  m_pRing = CWaveBlockRing::Create();
  m_pBlock.reset(new (std::nothrow) WaveSampleBlock);
  const char* failure = nullptr;
  if (!m_pRing || !m_pBlock) {
    failure = "no memory for the block queue";
  } else if (!m_Writer.LoadNames()) {
    failure = "TKPQCfg.ini cannot be loaded for the IED and LD names";
  } else if (!StartWriter()) {
    failure = "the writer thread cannot be started";
  }
  if (failure != nullptr) {
    Fail(failure);
    m_pRing.reset();
    m_pBlock.reset();
    m_Calib.Free();
    return 0;
  }
  m_pRing->SetSemaphore(m_hSemaphore.get());
  m_State = kReady;
  EnsureFolder(GetStorageCardPath() + "export/");
  return 1;
}

void CWaveRecorder::SetPorts(WaveRecorderPorts ports) {
  std::lock_guard<std::mutex> guard(m_Lock);
  m_Ports = std::move(ports);
}

void CWaveRecorder::SetComtradeInfo(const CComtradeChannelScale& info) {
  std::lock_guard<std::mutex> guard(m_Lock);
  m_pPendingInfo = std::make_unique<CComtradeChannelScale>(info);
}

void CWaveRecorder::SetTrigger(const WaveTrigger& item) { m_Triggers.Set(item); }

void CWaveRecorder::StartRecord(int length) {
  {
    std::lock_guard<std::mutex> guard(m_Lock);
    if (m_State == kRecording || !m_pRing || m_Releasing) return;
    m_BlockCount = 0;
    m_BlockTotal = length / 2;
    m_Dropped = 0;
    m_State = kRecording;
  }
  // Low space only starts the clean-up; the recording goes on.
  if (!CheckDiskFreeSpace()) StartRecordCleanup();
  CMessageHub::GetInstance().Notify(MSGID_WAVEREC_STATE, kRecording);
}

void CWaveRecorder::PutSamples(const AdSampleBlock& block) {
  uint32_t recordNumber = 0;
  {
    std::lock_guard<std::mutex> guard(m_Lock);
    if (m_State != kRecording) return;
    if (++m_BlockCount <= m_BlockTotal) {
      ConvertSampleBlock(m_pBlock.get(), m_Calib, block, CWireConnMgr::GetInstance()->IsLineVoltMode() != 0);
      if (m_pRing->Put(*m_pBlock)) {
        ++m_BlocksPut;
      } else {
        ++m_Dropped;
      }
      return;
    }
    // The block after the last one ends the recording and is not recorded.
    if (!FinishLocked(&recordNumber)) return;
  }
  ReportFinished(recordNumber);
}

void CWaveRecorder::FinishRecord() {
  uint32_t recordNumber = 0;
  {
    std::lock_guard<std::mutex> guard(m_Lock);
    if (!FinishLocked(&recordNumber)) return;
  }
  ReportFinished(recordNumber);
}

int CWaveRecorder::FinishLocked(uint32_t* recordNumber) {
  if (m_State != kRecording) return 0;
  *recordNumber = m_Ports.nextRecordNumber ? m_Ports.nextRecordNumber() : 0;
  m_Marks.push_back(FinishMark{m_BlocksPut, *recordNumber, m_Dropped});
  m_State = kFinished;
  // Wakes the writer for a last group of fewer than 25 blocks and the close.
  m_hSemaphore->Release();
  return 1;
}

void CWaveRecorder::ReportFinished(uint32_t recordNumber) {
  std::function<void(uint32_t)> report;
  {
    std::lock_guard<std::mutex> guard(m_Lock);
    report = m_Ports.recordEnded;
  }
  if (report) report(recordNumber);
  CMessageHub::GetInstance().Notify(MSGID_WAVEREC_STATE, kFinished);
}

void CWaveRecorder::OnSoeEvent(const SoeRecord& record) {
  if (record.begin != 0 && m_Triggers.IsEnabled(record.type)) StartRecord(kTriggerLength);
}

void CWaveRecorder::OnTriggerEvent(int32_t eventId) {
  if (m_Triggers.IsEnabled(eventId)) StartRecord(kTriggerLength);
}

void CWaveRecorder::Release() {
  bool wasRecording = false;
  uint32_t recordNumber = 0;
  {
    std::lock_guard<std::mutex> guard(m_Lock);
    if (!m_pRing) return;
    m_Releasing = true;  // no recording starts while the writer stops
    wasRecording = FinishLocked(&recordNumber) != 0;
  }
  if (wasRecording) ReportFinished(recordNumber);
  {
    // The writer takes every marked end in turn; a card that fails still closes the set.
    std::unique_lock<std::mutex> guard(m_Lock);
    m_MarksDone.wait_for(guard, std::chrono::milliseconds(kDrainMs), [this] { return m_Marks.empty(); });
  }
  StopWriter();
  uint32_t unwritten = 0;
  bool setOpen = false;
  {
    std::lock_guard<std::mutex> guard(m_Lock);
    unwritten = m_pRing->Count();
    setOpen = m_Writer.IsOpen() || !m_Marks.empty();
    m_pRing->SetSemaphore(nullptr);
    m_pRing.reset();
    m_pBlock.reset();
    m_Marks.clear();
    m_Calib.Free();
    m_BlockCount = m_BlockTotal = 0;
    m_BlocksPut = m_BlocksTaken = 0;
    m_Dropped = 0;
    // Back to the first state: a later Init starts the recorder again.
    m_Releasing = false;
    m_State = kNotInitialised;
  }
  if (unwritten != 0 || setOpen) {
    WriteSysLog("wave recorder released before its writer finished: " + std::to_string(unwritten) +
                    " queued blocks not written, the set " + m_Writer.BasePath() + " keeps what its last save wrote",
                1);
  }
}

int CWaveRecorder::StartWriter() {
  m_hExitEvent = std::make_unique<ce::Event>(false, false);
  m_hSemaphore = std::make_unique<ce::Semaphore>(0, kSemaphoreMaximum);
  if (m_hThread.Start([this] { WriteProc(); }, "WaveRecWriter")) return 1;
  m_hExitEvent.reset();
  m_hSemaphore.reset();
  return 0;
}

void CWaveRecorder::StopWriter() {
  m_hExitEvent->Set();
  m_hThread.Join();
  m_hExitEvent.reset();
  m_hSemaphore.reset();
}

void CWaveRecorder::WriteProc() {
  for (;;) {
    const int signalled = ce::WaitForAny({m_hExitEvent.get(), m_hSemaphore.get()}, ce::kInfinite);
    if (signalled == 0) return;
    if (signalled == 1) WritePending();
  }
}

void CWaveRecorder::WritePending() {
  // Whole chunks while no finish is pending; up to a finish, the remaining blocks (also fewer
  // than 25), then the close, so the blocks after it go to the next set.
  while (!m_hExitEvent->IsSet()) {
    FinishMark mark;
    bool finishing = false;
    uint64_t end = 0;  // the blocks up to here belong to the set being written
    uint32_t recordNumber = 0;
    std::unique_ptr<CComtradeChannelScale> info;
    {
      // Marks and the count of queued blocks are read together: without a mark every block
      // queued so far belongs to the running recording.
      std::lock_guard<std::mutex> guard(m_Lock);
      // New header settings take effect with the next set: the CFG of an open set describes
      // all of its samples.
      if (!m_Writer.IsOpen()) info = std::move(m_pPendingInfo);
      finishing = !m_Marks.empty();
      if (finishing) {
        mark = m_Marks.front();
        end = mark.blockEnd;
        // A set not opened before its finish is named with the number its end reports.
        recordNumber = mark.recordNumber;
      } else {
        end = m_BlocksPut;
        if (m_Ports.getRecordNumber) recordNumber = m_Ports.getRecordNumber();
      }
    }
    if (info) m_Writer.SetComtradeInfo(*info);
    if (finishing && end == m_BlocksTaken) {
      CloseSet(mark);
      std::lock_guard<std::mutex> guard(m_Lock);
      m_Marks.pop_front();
      if (m_Marks.empty()) m_MarksDone.notify_all();
      continue;
    }
    const uint64_t available = end - m_BlocksTaken;
    const int chunk = CWaveBlockRing::kChunkBlocks;
    const int count = available >= static_cast<uint64_t>(chunk) ? chunk : finishing ? static_cast<int>(available) : 0;
    if (count == 0 || !m_pRing->TakeChunk(count)) return;
    WriteChunk(count, recordNumber);
    m_BlocksTaken += count;
  }
}

void CWaveRecorder::WriteChunk(int count, uint32_t recordNumber) {
  const WaveSampleBlock* chunk = m_pRing->Chunk();
  for (int i = 0; i < count; ++i) m_Writer.WriteBlock(chunk[i], recordNumber);
  ce::DebugOutput("WriteData\r\n");
}

void CWaveRecorder::CloseSet(const FinishMark& mark) {
  if (!m_Writer.Close()) {
    WriteSysLog("wave recorder: the set " + m_Writer.BasePath() + " could not be saved", 0);
  }
  if (mark.dropped != 0) {
    WriteSysLog("wave recorder: the queue was full, " + std::to_string(mark.dropped) + " blocks of recording " +
                    std::to_string(mark.recordNumber) + " dropped",
                1);
  }
}
