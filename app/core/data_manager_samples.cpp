// CDataManager: the sample path from an AD block to a completed measurement record.
#include <algorithm>
#include <chrono>
#include <cstring>

#include "core/calibration_store.h"
#include "calvex.h"
#include "ce/debug.h"
#include "comm/app_data_promulgator.h"
#include "core/data_center_interfaces.h"
#include "core/data_manager.h"
#include "foundation/param_mgr.h"
#include "recording/wave_recorder.h"
#include "foundation/setting_group_mgr.h"
#include "core/stat_record.h"
#include "foundation/system_helpers.h"

namespace {

// Staging channel k holds block channel kStagingOrder[k]: the phase voltages, the phase
// currents, then the neutral voltage and current.
constexpr int kStagingOrder[kStagingChannels] = {0, 1, 2, 4, 5, 6, 3, 7};
// The DSP's sample message holds the block channels in their natural order.
constexpr int kMessageOrder[kStagingChannels] = {0, 1, 2, 6, 3, 4, 5, 7};
constexpr size_t kChannelBytes = kAdBlockSamples * sizeof(int16_t);
constexpr size_t kCounterOffset = kStagingChannels * kChannelBytes;
constexpr size_t kSampleMessageBytes = kCounterOffset + 4 + sizeof(SYSTEMTIME);  // 16,404
constexpr int kDspVersionMessage = 0x954;

// Blocks of a record whose counts fill the calculation window: the last ones before the record.
constexpr int kFirstWindowCount = CDataManager::kBlocksPerRecord - CCalcWindow::kBlocks;

float PresenceLimit(float ignoreLimit) {
  CSettingGroupMgr* groups = CSettingGroupMgr::GetInstance();
  return ignoreLimit * (groups ? groups->GetValue("PtRatio") : 1.0f);
}

}  // namespace

// ---- Send thread -------------------------------------------------------------------------

bool CDataManager::WaitForConsumers() {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kPaceWaitMs);
  while (m_Running) {
    bool busy = m_StagedPending || m_DetectPending;
    if (!busy) {
      CAutoLock guard(&m_SampleLock);
      busy = m_BlockCount == kBlocksPerRecord;
    }
    if (!busy) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    m_PaceEvent.Wait(static_cast<uint32_t>(left.count()));
  }
  return false;
}

void CDataManager::CopyWindows(uint32_t count, const AdSampleBlock& block) {
  const size_t offset = (count - kFirstWindowCount) * kAdBlockSamples;
  for (int c = 0; c < 4; ++c) {
    std::copy_n(block.samples + c * kAdBlockSamples, kAdBlockSamples,
                m_VoltWindow.begin() + c * kWindowSamples + offset);
    std::copy_n(block.samples + (4 + c) * kAdBlockSamples, kAdBlockSamples,
                m_CurWindow.begin() + c * kWindowSamples + offset);
  }
}

int CDataManager::OnSampleBlock(void* argument) {
  auto* block = static_cast<AdSampleBlock*>(argument);
  if (!m_Running || block == nullptr || m_Start.staging == nullptr) return 1;
  const SYSTEMTIME local = block->time;
  LocalTimeToUtc(&block->time, local);
  // Never overwrite a block the DSP execute or detection thread has not taken, nor start a
  // new cycle before the receive thread took the windows; at real-time pace they always have.
  if (!WaitForConsumers() && m_Running) {
    ce::DebugOutput("OnSampleBlock: previous block not yet taken\r\n");
  }
  {
    CAutoLock staging(m_Start.stagingLock);
    for (int k = 0; k < kStagingChannels; ++k) {
      std::memcpy(m_Start.staging + k * kChannelBytes, block->samples + kStagingOrder[k] * kAdBlockSamples,
                  kChannelBytes);
    }
    std::memcpy(m_Start.staging + kCounterOffset, &block->drvWord, 4);
    m_StagedPending = 1;
    {
      CAutoLock guard(&m_SampleLock);
      if (m_BlockCount >= kFirstWindowCount && m_BlockCount < kBlocksPerRecord) CopyWindows(m_BlockCount, *block);
    }
    m_BlockCounter = block->drvWord;
    m_BlockTimes[0] = m_BlockTimes[1];
    m_BlockTimes[1] = block->time;
    CWaveRecorder::GetInstance().PutSamples(*block);
    m_WorkingBlock.Build(reinterpret_cast<const int16_t*>(m_Start.staging), m_Wiring->IsLineVoltMode() != 0);
    std::copy_n(m_WorkingBlock.LiveWave(), kLiveWaveSize, m_LiveWave.begin());
    ComputeHalfCycleRms();
  }
  m_RecordEvent.Set();
  m_ExecEvent.Set();
  if (m_Display) m_Display->NotifyWaveUpdate();
  return 1;
}

void CDataManager::ComputeHalfCycleRms() {
  float u[3][4];
  float i[3][4];
  m_WorkingBlock.ComputeHalfCycleRms(m_HalfCycleVoltScale, m_HalfCycleCurScale, u, i);
  const float limit = PresenceLimit(m_Params.GetVoltageIgnoreLimit());
  if (std::any_of(&u[0][0], &u[0][4], [limit](float v) { return v < limit; })) m_Presence.Clear();
  if (m_VoltageEventActive) {
    SetVoltageEventState(1);
    m_Presence.Clear();
  }
  CAutoLock guard(&m_DetectLock);
  std::memcpy(m_NextDetect.u, u, sizeof u);
  std::memcpy(m_NextDetect.i, i, sizeof i);
  m_DetectWave = m_LiveWave;
  m_NextDetect.previousTime = m_BlockTimes[0];
  m_NextDetect.latestTime = m_BlockTimes[1];
  m_DetectPending = 1;
}

// ---- DSP execute thread ------------------------------------------------------------------

void CDataManager::DspExecuteProc() {
  std::vector<uint8_t> message(kSampleMessageBytes);
  while (m_Running) {
    m_ExecEvent.Wait();
    if (!m_Running) break;
    if (!m_StagedPending) continue;
    {
      CAutoLock staging(m_Start.stagingLock);
      for (int k = 0; k < kStagingChannels; ++k) {
        std::memcpy(message.data() + k * kChannelBytes, m_Start.staging + kMessageOrder[k] * kChannelBytes,
                    kChannelBytes);
      }
      std::memcpy(message.data() + kCounterOffset, m_Start.staging + kCounterOffset, 4);
      std::memcpy(message.data() + kCounterOffset + 4, &m_BlockTimes[0], sizeof(SYSTEMTIME));
      m_StagedPending = 0;
    }
    m_PaceEvent.Set();
    // Counted before the send: the DSP may reply within it, and the receive thread must then
    // find the count complete.
    {
      CAutoLock guard(&m_SampleLock);
      ++m_BlockCount;
    }
    m_Link->SendSamples(message.data(), static_cast<uint32_t>(message.size()));
    m_RecvEvent.Set();
  }
}

// ---- DSP receive thread ------------------------------------------------------------------

// The calculation window for the network's nominal frequency (the DSP's), with its calibration.
struct CDataManager::CalcContext {
  CCalcWindow window;
  float gains[6] = {1, 1, 1, 1, 1, 1};
  float nominal = -1;  // the nominal voltage given to the context
  std::vector<int16_t> volt = std::vector<int16_t>(4 * kWindowSamples);
  std::vector<int16_t> cur = std::vector<int16_t>(4 * kWindowSamples);

  explicit CalcContext(uint32_t frequency) : window(frequency) {
    // Gains stay 1.0 when no calibration was loaded.
    LoadRmsCalibration(gains);
  }
};

namespace {

uint32_t NominalFrequency() {
  DSPPARAM dsp{};
  CParamMgr::GetInstance()->GetDspParam(&dsp);
  return static_cast<uint32_t>(dsp.frequency);
}

}  // namespace

void CDataManager::DspReceiveProc() {
  CMessageHub& hub = CMessageHub::GetInstance();
  CalcContext calc(NominalFrequency());
  MeasureRecord* reply = m_Start.dspReply;
  while (m_Running) {
    m_RecvEvent.Wait();
    if (!m_Running) break;
    int kind = kDspReplyUnknown;
    m_Link->Receive(reply, &kind);
    if (!m_Running) break;
    switch (kind) {
      case kDspReplyRecord: OnMeasureRecord(calc); break;
      case kDspReplyError: hub.Notify(MSGID_DSPSTATUS, m_Link->GetErrorCode()); break;
      case kDspReplyVersion: {
        float version = 0;
        m_Link->GetDspVersion(&version);
        if (version != 0.0f) {
          hub.NotifyValue(MSGID_DSPVALUE, version);
          static std::atomic<bool> posted{false};
          if (!posted.exchange(true)) {
            if (PostMessageFn post = MainWindowPost()) post(kDspVersionMessage);
          }
        }
        break;
      }
      default: TraceError("Dsp recieveproc Recieve wrong data!\r\n"); break;
    }
  }
}

void CDataManager::OnMeasureRecord(CalcContext& calc) {
  MeasureRecord& record = *m_Start.sharedRecord;
  if (m_Start.recordLock) m_Start.recordLock->Lock();
  std::memcpy(&record, m_Start.dspReply, sizeof record);
  if (m_Start.recordLock) m_Start.recordLock->Unlock();
  {
    // The windows are copied under the lock the sample thread fills them under: a late reply
    // can meet the next cycle's first window blocks.
    CAutoLock guard(&m_SampleLock);
    std::copy(m_VoltWindow.begin(), m_VoltWindow.end(), calc.volt.begin());
    std::copy(m_CurWindow.begin(), m_CurWindow.end(), calc.cur.begin());
    if (m_BlockCount != kBlocksPerRecord) {
      ce::DebugOutput("200ms AdData Buffer Count " + std::to_string(m_BlockCount) + " != 25 !\r\n");
    }
    m_BlockCount = 0;
  }
  m_PaceEvent.Set();

  SYSPARAM sys{};
  CParamMgr::GetInstance()->GetSysParam(&sys);
  pq_context* point = nullptr;
  StatRecord stat{};
  if (calc.window.Ready()) {
    device_context* context = calc.window.Context();
    for (uint32_t c = 0; c < 3; ++c) {
      device_context_set_voltage_scale(context, c,
                                       static_cast<float>(20.0 / 65536.0 * sys.PT * sys.PtRatio * calc.gains[c]));
      device_context_set_current_scale(context, c,
                                       static_cast<float>(20.0 / 65536.0 * sys.CT * sys.CtRatio * calc.gains[3 + c]));
    }
    // The nominal in primary volts; a new value restarts the rapid-voltage-change meters.
    const float nominal = static_cast<float>(sys.StandVol * sys.PtRatio);
    if (nominal != calc.nominal) {
      device_context_set_nominal_voltage(context, nominal);
      calc.nominal = nominal;
    }
    point = calc.window.Run(calc.volt.data(), calc.cur.data());
  }
  const harmonic_analyzer* analyzers[3] = {nullptr, nullptr, nullptr};
  if (point) std::copy_n(point->voltage_harmonics, 3, analyzers);
  float lineVolt[3];
  for (uint32_t p = 0; p < 3; ++p) lineVolt[p] = record.Float(mr::kLineVoltRms + p);
  FillStatRecord(analyzers, lineVolt, NominalLineVoltage(sys.StandVol, sys.PtRatio, m_Wiring->IsLineVoltMode() != 0),
                 &stat);
  m_StatRing.Put(stat);
  AppDataPromulgator::GetInstance()->DistributeRealData(&record, point, record.Float(mr::kFreqHz));
  ProcessMeasurement();
}
