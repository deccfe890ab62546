// CDataManager: construction, start-up, threads and release.
#include "core/data_manager.h"

#include <cstring>
#include <filesystem>

#include "core/calibration_store.h"
#include "foundation/callback.h"
#include "ce/debug.h"
#include "ce/thread.h"
#include "comm/app_data_promulgator.h"
#include "comm/remote_request.h"
#include "core/data_center_interfaces.h"
#include "core/indicator_lamps.h"
#include "foundation/module_paths.h"
#include "foundation/param_apply_ports.h"
#include "foundation/param_mgr.h"
#include "core/record_number.h"
#include "recording/wave_recorder.h"
#include "core/relay_control.h"
#include "foundation/storage_device.h"
#include "foundation/string_table.h"
#include "core/sys_info.h"
#include "foundation/system_helpers.h"

namespace {

std::atomic<CDataManager*> g_Instance{nullptr};
std::atomic<CDataManager::PostMessageFn> g_PostMessage{nullptr};

constexpr int kDspThreadPriority = 100;

// A start-up fault, to the system log and the debug output.
void LogFailure(const std::string& text) {
  WriteSysLog(text, 1);
  ce::DebugOutput("CDataManager: " + text + "\r\n");
}

// Logs string `id` of the string table as a start-up fault.
void LogString(unsigned id) {
  std::string text;
  if (!LoadResString(text, id)) text = "string " + std::to_string(id);
  LogFailure(text);
}

}  // namespace

CDataManager::CDataManager(CDisplayNotify* display)
    : m_Display(display),
      m_Wiring(CWireConnMgr::GetInstance()),
      m_Link(CDspLink::GetInstance()),
      m_ParamResend(m_Link),
      m_VoltWindow(4 * kWindowSamples),
      m_CurWindow(4 * kWindowSamples),
      m_Detector(this, m_Wiring),
      m_Presence(this),
      m_Frequency(this, [this](const SoeRecord& r) { DistributeEvent(r); }),
      m_SoeQueue(CStorageDevice::GetInstance(), [](const SoeRecord& r) { CWaveRecorder::GetInstance().OnSoeEvent(r); }),
      m_ComtradeWriter(CStorageDevice::GetInstance()),
      m_Alarm(CParamMgr::GetInstance(), m_Wiring, this, [this](const SoeRecord& r) { DistributeEvent(r); }) {
  m_Detector.Reset();
  m_Params.SetScaleHook([this](float pt, float ct, float ptN, float ctN) { SetRecorderScales(pt, ct, ptN, ctN); });
  m_StatRing.Create(200);
  g_Instance = this;
}

CDataManager::~CDataManager() {
  Release();
  CDataManager* self = this;
  g_Instance.compare_exchange_strong(self, nullptr);
}

CDataManager* CDataManager::GetInstance() { return g_Instance; }

void CDataManager::SetMainWindow(PostMessageFn post) { g_PostMessage = post; }

CDataManager::PostMessageFn CDataManager::MainWindowPost() { return g_PostMessage; }

void CDataManager::SetEventSink(CDataEventSink* sink) {
  m_EventSink = sink;
  m_ComtradeWriter.SetEventSink(sink);
}

int CDataManager::Init(const DataManagerStart& start) {
  m_Start = start;
  std::memcpy(m_SystemId, start.systemId, sizeof m_SystemId);
  ComtradeSettings settings;
  if (!LoadComtradeSettings(GetModuleDir() + "TKPQCfg.ini", &settings)) {
    LogFailure("COMTRADE settings not loaded from TKPQCfg.ini");
  }
  if (!m_ComtradeWriter.Init(settings)) LogFailure("COMTRADE object not created");
  m_ComtradeWriter.SetWrittenHook([] {
    if (PostMessageFn post = MainWindowPost()) post(0xA06);
  });
  return Setup();
}

int CDataManager::Setup() {
  if (!StartDsp()) return 0;
  if (!CreateSampler()) return 0;
  WiringPorts ports = m_Wiring->GetPorts();
  ports.dsp = this;
  ports.soe = this;
  m_Wiring->SetPorts(ports);
  ParamApplyPorts applyPorts = GetParamApplyPorts();
  applyPorts.dsp = &m_ParamResend;
  SetParamApplyPorts(applyPorts);
  SubscribeMessages();
  ResetFrequencyEvents();
  LoadDetectionParameters();
  EnsureExportFolders();
  CopyDeviceIcd();
  LoadFltNumber();
  SetRemoteRecordPorts({GetFltNumber});
  m_Alarm.Init();
  m_Alarm.Register();
  if (!SetupRecording()) return 0;
  return StartThreads();
}

int CDataManager::StartDsp() {
  if (!m_Link->Create()) {
    LogFailure("DSP link not created");
    return 0;
  }
  CParamMgr* store = CParamMgr::GetInstance();
  SYSPARAM sys{};
  DSPPARAM dsp{};
  store->GetSysParam(&sys);
  store->GetDspParam(&dsp);
  uint32_t intervals[7];
  for (uint32_t& v : intervals) v = static_cast<uint32_t>(sys.ST) * 60;
  uint8_t id[8];
  if (!ReadSystemId(id)) {
    LogString(182);
    return 0;
  }
  DspParamPacket packet(static_cast<uint32_t>(dsp.DataType) & 0xFF, id, static_cast<uint32_t>(dsp.ConnectType) & 0xFF,
                        static_cast<uint32_t>(dsp.ReturnTime) & 0xFF, static_cast<float>(sys.PT),
                        static_cast<float>(sys.CT), static_cast<float>(sys.StandVol), static_cast<float>(sys.I),
                        intervals, static_cast<uint32_t>(dsp.frequency));
  FillCalibration(&packet);
  packet.firstPt = static_cast<float>(sys.PtRatio);
  packet.firstCt = static_cast<float>(sys.CtRatio);
  packet.pt_n = static_cast<float>(sys.pt_n);
  packet.ct_n = static_cast<float>(sys.ct_n);
  packet.enableExtZeroComponent = static_cast<uint32_t>(sys.enableExtZeroComponent);
  if (!m_Link->SendParam(packet)) {
    LogFailure("DSP start-up parameters not sent");
    return 0;
  }
  m_Link->SendStart();
  return 1;
}

int CDataManager::CreateSampler() {
  m_BlockConsumer = std::make_unique<CMemberCallback<CDataManager>>(this, &CDataManager::OnSampleBlock);
  // Without the converter the program keeps running without samples.
  if (!m_Sampler.Create()) WriteSysLog("AD sampler: \"GPM1:\" cannot be opened, no samples", 1);
  m_Sampler.SetConsumer(m_BlockConsumer.get());
  return 1;
}

namespace {
constexpr int32_t kValueIds[] = {
    MSGID_PTRATIO,   MSGID_CTRATIO,   MSGID_PT,         MSGID_CT,      MSGID_HZDEVUPLMT,     MSGID_HZDEVLOLMT,
    MSGID_SWLSTRVAL, MSGID_DIPSTRVAL, MSGID_INTRSTRVAL, MSGID_ELEOVER, MSGID_STANDVOL,       MSGID_NOMCUR,
    MSGID_ST,        MSGID_STORET,    MSGID_PSTTMMS,    MSGID_PRETMMS, MSGID_WIRING_CHANGED, MSGID_LONGINTR,
    MSGID_OVERCUR,   MSGID_PT_N,      MSGID_CT_N};
}  // namespace

void CDataManager::SubscribeMessages() {
  for (int32_t id : kValueIds) CMessageHub::GetInstance().Register(id, this);
}

void CDataManager::UnsubscribeMessages() {
  for (int32_t id : kValueIds) CMessageHub::GetInstance().Unregister(id, this);
}

void CDataManager::CopyDeviceIcd() {
  std::error_code ec;
  std::filesystem::copy_file(GetModuleDir() + "device.icd", GetStorageCardPath() + "export/device.icd",
                             std::filesystem::copy_options::overwrite_existing, ec);
}

int CDataManager::StartThreads() {
  struct Entry {
    ce::Thread* thread;
    void (CDataManager::*body)();
    const char* name;
    unsigned failure;
    bool realtime;
  };
  const Entry entries[] = {
      {&m_RecordThread, &CDataManager::RecordDataProc, "RecordDataProc", 191, false},
      {&m_ExecThread, &CDataManager::DspExecuteProc, "DspExecuteProc", 192, true},
      {&m_RecvThread, &CDataManager::DspReceiveProc, "DspReceiveProc", 193, true},
      {&m_StatThread, &CDataManager::StatisticsProc, "StatisticsProc", 194, false},
      {&m_AlarmThread, &CDataManager::PQAlarmProc, "PQAlarmProc", 195, false},
  };
  for (const Entry& e : entries) {
    const auto body = e.body;
    const char* name = e.name;
    if (!e.thread->Start(
            [this, body, name] {
              ce::DebugOutput(std::string(name) + " TID:" + std::to_string(ce::CurrentThreadId()) + "\r\n");
              (this->*body)();
            },
            name)) {
      LogString(e.failure);
      return 0;
    }
    if (e.realtime && !e.thread->SetPriority(kDspThreadPriority)) LogString(200);
  }
  if (!m_ComtradeWriter.Start()) {
    LogString(196);
    return 0;
  }
  if (!m_SoeQueue.Start()) {
    LogString(197);
    return 0;
  }
  return 1;
}

int CDataManager::StartSampling() {
  if (!m_Sampler.Get()) return 0;
  if (!m_Sampler.Start()) return 0;
  return m_Sampler.Enable();
}

void CDataManager::StopThread(ce::Thread& thread, const char* name, uint32_t timeoutMs) {
  if (!thread.Running()) return;
  if (!thread.Join(timeoutMs)) {
    WriteSysLog(std::string(name) + " did not end at release", 1);
    thread.Detach();
  }
}

int CDataManager::Release() {
  if (m_Running.exchange(0) == 0) return 1;
  // No block arrives once the sampler is stopped; the threads are then woken, joined, and
  // the writers drain their queues before anything they use goes.
  m_Sampler.Destroy();
  m_Link->SendStop();
  CWaveRecorder::GetInstance().Release();
  m_ExecEvent.Set();
  m_RecvEvent.Set();
  m_PaceEvent.Set();
  StopThread(m_ExecThread, "DspExecuteProc", 1000);
  StopThread(m_RecvThread, "DspReceiveProc", 1000);
  m_Link->Delete();
  m_RecordEvent.Set();
  StopThread(m_RecordThread, "RecordDataProc", ce::kInfinite);
  m_StatSemaphore.Release(1);
  StopThread(m_StatThread, "StatisticsProc", ce::kInfinite);
  FinishStatistics();
  m_AlarmEvent.Set();
  StopThread(m_AlarmThread, "PQAlarmProc", ce::kInfinite);
  m_ComtradeWriter.Stop();
  m_SoeQueue.Stop();
  UnsubscribeMessages();
  m_Alarm.Unregister();
  ParamApplyPorts applyPorts = GetParamApplyPorts();
  if (applyPorts.dsp == &m_ParamResend) {
    applyPorts.dsp = nullptr;
    SetParamApplyPorts(applyPorts);
  }
  WiringPorts ports = m_Wiring->GetPorts();
  if (ports.dsp == this) ports.dsp = nullptr;
  if (ports.soe == this) ports.soe = nullptr;
  m_Wiring->SetPorts(ports);
  for (auto& listener : m_InputListeners) CRelayManager::GetInstance()->RemoveListener(listener.get());
  m_InputListeners.clear();
  m_Sampler.ClearConsumer();
  return 1;
}

// ---- Threads -----------------------------------------------------------------------------

void CDataManager::RecordDataProc() {
  while (m_Running) {
    m_RecordEvent.Wait();
    if (!m_Running) break;
    DetectEvents();
  }
}

void CDataManager::StatisticsProc() {
  EnsureExportFolders();
  while (m_Running) {
    m_StatSemaphore.Wait();
    if (!m_Running) break;
    RunStatisticsJob();
  }
}

// ---- Ports -------------------------------------------------------------------------------

void CDataManager::DistributeEvent(const SoeRecord& record) {
  AppDataPromulgator::GetInstance()->DistributeEvent(&record);
}

void CDataManager::DistributeQvvrReport(const QvvrReport& report) {
  if (report.beginEnd == 0) m_ComtradeWriter.SetLatestBeginTime(report.time);
  AppDataPromulgator::GetInstance()->DistributeQvvrReport(&report);
}

int CDataManager::ReportRecordState(int32_t state, bool advance) {
  return ::ReportRecordState(m_EventSink, state, advance);
}

void CDataManager::PutComtradeEvent(ComtradeEventRecord&& record) { m_ComtradeWriter.Put(std::move(record)); }

int CDataManager::IsMemoryEnough() { return CStorageDevice::GetInstance()->IsMemoryEnough(0); }

uint32_t CDataManager::GetRecordNumber() { return GetFltNumber(); }

void CDataManager::SetVoltageEventState(int32_t state) {
  AppDataPromulgator::GetInstance()->SetVoltageEventState(state);
}

void CDataManager::EnableEventReports(int32_t enable) { AppDataPromulgator::GetInstance()->EnableEventReports(enable); }

void CDataManager::ResetAlarmsAndLamps() {
  m_Alarm.ResetAlarms();
  ResetAllIndicatorLamps();
  SetIndicatorLamp(0);
}

int CDataManager::SetWiring(uint32_t code) { return m_Link->SetWiring(code); }

const char* CDataManager::GetErrorText() const { return m_Link->GetErrorText(); }
