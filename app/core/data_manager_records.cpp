// CDataManager: what follows each measurement record and each AD block: presence, frequency
// limits, alarms, statistics jobs, event detection, parameters and the recording set-up.
#include <cstring>
#include <new>

#include "core/calibration_store.h"
#include "foundation/callback.h"
#include "comm/app_data_promulgator.h"
#include "core/data_center_interfaces.h"
#include "core/data_manager.h"
#include "foundation/param_mgr.h"
#include "core/record_number.h"
#include "recording/record_cleanup.h"
#include "recording/wave_recorder.h"
#include "core/relay_control.h"
#include "foundation/setting_group_mgr.h"
#include "core/stat_ready_mask.h"
#include "core/sys_info.h"
#include "foundation/system_helpers.h"

namespace {

// The leading words of a measurement record that make one statistics sample.
constexpr size_t kStatisticsSampleWords = 1735;

}  // namespace

// ---- Per measurement record (receive thread) ---------------------------------------------

void CDataManager::ProcessMeasurement() {
  const MeasureRecord& record = *m_Start.sharedRecord;
  PutStatisticsJob(record);
  CSettingGroupMgr* groups = CSettingGroupMgr::GetInstance();
  const float limit = m_Params.GetVoltageIgnoreLimit() * (groups ? groups->GetValue("PtRatio") : 1.0f);
  float volt[3];
  for (uint32_t p = 0; p < 3; ++p) volt[p] = record.Float(mr::kVoltRms + p);
  m_Presence.OnRecord(volt, limit, !m_VoltageEventActive, m_CommunicationStarted != 0);
  if (!m_Presence.IsPresent()) {
    ResetAlarmsAndLamps();
  } else {
    {
      CAutoLock guard(&m_AlarmRecordLock);
      *m_AlarmRecord = record;
    }
    m_AlarmEvent.Set();
    CheckFrequencyLimits(record.Float(mr::kFreqHz));
  }
  if (m_Start.displayEvent) m_Start.displayEvent->Set();
  if (m_Display) m_Display->NotifyDataUpdate();
}

void CDataManager::CheckFrequencyLimits(float frequency) {
  SYSTEMTIME time;
  {
    CAutoLock guard(&m_DetectionTimeLock);
    time = m_DetectionTime;
  }
  CAutoLock guard(&m_FrequencyLock);
  m_Frequency.Check(frequency, m_HzUpLimit, m_HzLoLimit, time);
}

void CDataManager::ResetFrequencyEvents() {
  CAutoLock guard(&m_FrequencyLock);
  m_Frequency.Reset();
}

void CDataManager::PQAlarmProc() {
  MeasureRecord* record = new (std::nothrow) MeasureRecord;
  while (true) {
    m_AlarmEvent.Wait();
    if (!m_Running) break;
    if (record == nullptr || m_Wiring->GetRecalcFlag()) continue;
    {
      CAutoLock guard(&m_AlarmRecordLock);
      *record = *m_AlarmRecord;
    }
    m_Alarm.Evaluate(*record);
  }
  delete record;
}

// ---- Statistics --------------------------------------------------------------------------

void CDataManager::PutStatisticsJob(const MeasureRecord& record) {
  // Every record joins the running interval; the record of a bit-0 job is its last.
  IntervalSamples& interval = m_Interval;
  if (!interval.samples) interval.samples.reset(new (std::nothrow) StatisTicsData(1));
  if (interval.samples) {
    float sample[kStatisticsSampleWords];
    std::memcpy(sample, record.words, sizeof sample);
    interval.samples->AddSample(sample, record.Float(mr::kFreqHz));
    ++interval.count;
  }
  if (record.words[mr::kPstValid] != 0) {
    interval.hasPst = true;
    for (uint32_t p = 0; p < 3; ++p) interval.pst[p] = record.Float(mr::kPst + p);
  }
  if (record.words[mr::kPltValid] != 0) {
    interval.hasPlt = true;
    for (uint32_t p = 0; p < 3; ++p) interval.plt[p] = record.Float(mr::kPlt + p);
  }
  const uint32_t mask = GetStatReadyMask(record);
  if (mask == 0) return;
  IntervalSamples finished;
  if ((mask & 1) != 0) std::swap(finished, interval);
  std::unique_ptr<StatJob> job(new (std::nothrow) StatJob);
  if (!job) return;
  job->mask = mask;
  std::memcpy(job->block, &record.words[mr::kStatBlock], sizeof job->block);
  job->interval = std::move(finished);
  {
    CAutoLock guard(&m_JobLock);
    m_StatJobs.push_back(std::move(job));
  }
  m_StatSemaphore.Release(1);
}

void CDataManager::RunStatisticsJob() {
  std::unique_ptr<StatJob> job;
  {
    CAutoLock guard(&m_JobLock);
    if (m_StatJobs.empty()) return;
    job = std::move(m_StatJobs.front());
    m_StatJobs.pop_front();
  }
  if (job->mask != 0 && !CheckDiskFreeSpace()) StartRecordCleanup();
  if ((job->mask & 1) == 0) return;
  auto blocks = std::make_unique<StatBlocks>();
  DrainStatistics(&m_StatRing, blocks.get());
  AppDataPromulgator::GetInstance()->DistributeStatistics(job->block, blocks->data());
  WriteIntervalStatistics(*job);
}

void CDataManager::SetupPqdifWriter(int32_t st) {
  m_PqdifWriter.SetWorkingContext(st * 60, 2, nullptr);
  // The DSP closes every interval, flicker included, each ST minutes.
  m_PqdifWriter.Sts().SetQuantityInterval(ID_QC_FLKR_PST, st * 60, 32);
  m_PqdifWriter.Sts().SetQuantityInterval(ID_QC_FLKR_PLT, st * 60, 64);
  std::string id;
  m_PqdifWriter.Sts().SetSerialNumber(GetSystemIdText(&id) ? id : kPqdifUnsetText);
  m_PqdifSt = st;
}

void CDataManager::WriteIntervalStatistics(StatJob& job) {
  // The interval's end, in UTC as the samples carry it, for the local day files.
  SYSTEMTIME time;
  std::memcpy(&time, &job.block[mr::kStatTime - mr::kStatBlock], sizeof time);
  ce::FileTime utc = 0, local = 0;
  if (ce::SystemTimeToFileTime(time, &utc) && ce::FileTimeToLocalFileTime(utc, &local)) {
    ce::FileTimeToSystemTime(local, &time);
  }
  IntervalSamples& interval = job.interval;
  if (interval.samples) {
    StatisTicsData& data = *interval.samples;
    if (interval.hasPst) data.SetPst(interval.pst);
    if (interval.hasPlt) data.SetPlt(interval.plt);
    data.Compute(interval.count);
    // The interval's own day: the record of 00:00:00 may be written a moment before midnight
    // on the clock.
    data.SetFileName(StatisTicsData::DayName(time));
    data.Write(time);
    data.Reset();
  }

  // The writer is set up with the first interval and again whenever ST changed.
  SYSPARAM sys{};
  if (CParamMgr* store = CParamMgr::GetInstance()) store->GetSysParam(&sys);
  if (sys.ST > 0 && sys.ST != m_PqdifSt) SetupPqdifWriter(sys.ST);
  if (m_PqdifSt == 0) return;
  auto record = std::make_unique<StsRecord>();
  record->time = time;
  // The DSP's groups: 1 maximum, 2 mean, 3 minimum, 4 the 95 % value.
  const auto group = [&job](uint32_t g) { return &job.block[mr::StatGroup(g) - mr::kStatBlock]; };
  std::memcpy(record->maximum, group(1), sizeof record->maximum);
  std::memcpy(record->average, group(2), sizeof record->average);
  std::memcpy(record->minimum, group(3), sizeof record->minimum);
  std::memcpy(record->p95, group(4), sizeof record->p95);
  m_PqdifWriter.CheckRecordTime(time, static_cast<int>(job.mask));
  m_PqdifWriter.AppendOneRecord(*record, static_cast<int>(job.mask));
}

void CDataManager::FinishStatistics() {
  for (bool more = true; more;) {
    {
      CAutoLock guard(&m_JobLock);
      more = !m_StatJobs.empty();
    }
    if (more) RunStatisticsJob();
  }
  m_PqdifWriter.Sts().Flush();
}

// ---- Event detection (record thread) -----------------------------------------------------

void CDataManager::DetectEvents() {
  DetectionBlock block;
  std::array<int16_t, kLiveWaveSize> wave;
  {
    CAutoLock guard(&m_DetectLock);
    if (!m_DetectPending) return;
    block = m_NextDetect;
    wave = m_DetectWave;
    m_DetectPending = 0;
  }
  m_PaceEvent.Set();
  block.liveWave = wave.data();
  if (m_Wiring->GetRecalcFlag()) return;
  if (m_Params.ApplyPending()) {
    ApplyWorkingParameters();
    m_SettleCount = 10;
  }
  if (m_Params.TakeWiringChanged()) {
    ResetFrequencyEvents();
    return;
  }
  if (m_SettleCount >= 1) {
    --m_SettleCount;
    return;
  }
  m_Detector.SetEventReportsEnabled(m_Presence.EventReportsEnabled());
  m_Detector.Detect(block);
  m_VoltageEventActive = m_Detector.IsVoltageEventActive();
  CAutoLock guard(&m_DetectionTimeLock);
  ce::GetLocalTime(&m_DetectionTime);
}

void CDataManager::ApplyWorkingParameters() {
  const AcqParamValues& w = m_Params.Working();
  DetectionParams params;
  params.nominalU = w.nominalU;
  params.nominalI = w.nominalI;
  params.intr = w.intr;
  params.dip = w.dip;
  params.swell = w.swell;
  params.overCurrent = w.overCurrent;
  params.pre = w.pre;
  params.post = w.post;
  m_Detector.SetParams(params);  // resets both detectors
  m_VoltageEventActive = false;
  m_HalfCycleVoltScale = static_cast<double>(w.voltLsb) * w.ptRatio;
  m_HalfCycleCurScale = static_cast<double>(w.curLsb) * w.ctRatio;
  m_HzUpLimit = w.hzUpLimit;
  m_HzLoLimit = w.hzLoLimit;
  m_ComtradeWriter.SetScale(w.voltLsb, w.ptRatio, w.curLsb, w.ctRatio);
}

// ---- Parameters (hub caller's thread) ----------------------------------------------------

void CDataManager::OnValueChanged(int32_t id, float value) { m_Params.OnValueChanged(id, value); }

void CDataManager::OnMessage(int32_t id, int32_t param) { m_Params.OnMessage(id, param); }

int CDataManager::LoadDetectionParameters() { return m_Params.LoadFromConfig(*CParamMgr::GetInstance()); }

// ---- Waveform recording ------------------------------------------------------------------

int CDataManager::SetupRecording() {
  int16_t dc[8] = {};
  float gains[6] = {1, 1, 1, 1, 1, 1};
  LoadDcCalibration(dc);
  LoadRmsCalibration(gains);
  WAVECALIBPARAM start{};
  static constexpr int kDcPhases[6] = {0, 1, 2, 4, 5, 6};  // the neutral values left out
  for (int k = 0; k < 6; ++k) {
    start.offset[k] = dc[kDcPhases[k]];
    start.gain[k] = gains[k];
  }
  CWaveRecorder& recorder = CWaveRecorder::GetInstance();
  WaveRecorderPorts ports;
  ports.getRecordNumber = GetFltNumber;
  ports.nextRecordNumber = NextFltNumber;
  ports.recordEnded = [](uint32_t number) {
    AppDataPromulgator::GetInstance()->DistributeRecordState(static_cast<int32_t>(number), 0);
  };
  recorder.SetPorts(std::move(ports));
  if (!recorder.Init(start)) {
    WriteSysLog("waveform recorder not started", 1);
    return 0;
  }
  SYSPARAM sys{};
  CParamMgr::GetInstance()->GetSysParam(&sys);
  SetRecorderScales(static_cast<float>(sys.PtRatio), static_cast<float>(sys.CtRatio), static_cast<float>(sys.pt_n),
                    static_cast<float>(sys.ct_n));
  LoadRecordTriggers();
  auto listener = std::make_unique<CMemberCallback<CDataManager>>(this, &CDataManager::OnDigitalInput);
  CRelayManager::GetInstance()->AddListener(listener.get());
  m_InputListeners.push_back(std::move(listener));
  return 1;
}

void CDataManager::SetRecorderScales(float ptRatio, float ctRatio, float ptN, float ctN) {
  SYSPARAM sys{};
  CParamMgr::GetInstance()->GetSysParam(&sys);
  CComtradeChannelScale scale;
  const double lsbV = 20.0 * sys.PT / 65536.0;
  const double lsbI = 20.0 * sys.CT / 65536.0;
  scale.voltageScale = static_cast<float>(lsbV * ptRatio);
  scale.currentScale = static_cast<float>(lsbI * ctRatio);
  scale.neutralVoltageScale = static_cast<float>(lsbV * ptN);
  scale.neutralCurrentScale = static_cast<float>(lsbI * ctN);
  CWaveRecorder::GetInstance().SetComtradeInfo(scale);
}

int CDataManager::LoadRecordTriggers() {
  EnsureExportFolders();
  CParamMgr* store = CParamMgr::GetInstance();
  CWaveRecorder& recorder = CWaveRecorder::GetInstance();
  TOUCHWAVEPARAM touch{};
  store->GetTouchWaveParam(&touch);
  static constexpr int32_t kTouchEventIds[9] = {1, 7, 2, 8, 3, 9, 4, 10, 11};
  for (int i = 0; i < 9; ++i) {
    recorder.SetTrigger({touch.TouchEnable != 0 ? touch.TouchEventId[i] : 0, kTouchEventIds[i]});
  }
  RELAYWAVEPARAM relay{};
  store->GetRelayWaveParam(&relay);
  for (int i = 0; i < kRelayEventIdCount; ++i) {
    recorder.SetTrigger({relay.RelayEnable != 0 ? relay.RelayEventId[i] : 0, 1000 + i});
  }
  return 1;
}

int CDataManager::OnDigitalInput(void* argument) {
  const auto* record = static_cast<const IoStateRecord*>(argument);
  if (record == nullptr) return 1;
  int32_t id = 0;
  if (record->channel == 2) id = record->state != 0 ? 1000 : 1001;
  if (record->channel == 3) id = record->state != 0 ? 1002 : 1003;
  if (id != 0) CWaveRecorder::GetInstance().OnTriggerEvent(id);
  return 1;
}
