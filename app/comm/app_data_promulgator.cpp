#include "comm/app_data_promulgator.h"

#include <algorithm>

#include "ce/debug.h"
#include "ce/time.h"
#include "comm/communication_manager.h"
#include "comm/fluctuation_record.h"
#include "foundation/module_paths.h"
#include "foundation/param_mgr.h"
#include "comm/heartbeat_file.h"
#include "comm/power_notifier.h"
#include "records/measure_record.h"

namespace {

// 1 in wiring category 4 with sub-type 1 (the wye connection), else 0.
uint32_t WyeWiring() {
  const CParamMgr* params = CParamMgr::GetInstance();
  if (!params) return 0;
  WIRECONNPARAM wiring{};
  params->GetWireConnParam(&wiring);
  return wiring.Category == 4 && wiring.SubConnectType == 1 ? 1 : 0;
}

}  // namespace

AppDataPromulgator* AppDataPromulgator::GetInstance() {
  static AppDataPromulgator instance;
  return &instance;
}

AppDataPromulgator::AppDataPromulgator() {
  // The hub is made first so that it is still there when this instance leaves it at exit.
  CMessageHub::GetInstance();
}

AppDataPromulgator::~AppDataPromulgator() { Stop(); }

void AppDataPromulgator::Stop() {
  m_exitDistribute.Set();
  if (m_Thread.Running()) m_Thread.Join();
  if (m_Listening) CMessageHub::GetInstance().Unregister(MSGID_WIRING_CHANGED, this);
  m_Listening = 0;
  m_Started = 0;
  m_exitDistribute.Reset();
}

int32_t AppDataPromulgator::Init() {
  const CParamMgr* params = CParamMgr::GetInstance();
  if (!params) {
    ce::DebugOutput("AppDataPromulgator::Init() configuration store not available\r\n");
    return 0;
  }
  SYSPARAM sys{};
  params->GetSysParam(&sys);
  m_PwrUpTime = static_cast<uint32_t>(std::max(sys.pwrUpTime, kMinPwrUpTime));
  m_Started = 0;
  if (!m_Thread.Start([this] { PwrUpDownNotifyThread(); }, "PwrUpDown")) {
    ce::DebugOutput("Create PwrUpDownNotifyThread Failed \r\n");
    return 0;
  }
  m_Listening = CMessageHub::GetInstance().Register(MSGID_WIRING_CHANGED, this);
  return 1;
}

int32_t AppDataPromulgator::SetStarted(int32_t flag) {
  m_Started = flag;
  return 1;
}

int32_t AppDataPromulgator::Attach(CommunicationManager* channel) {
  if (std::find(m_Channels.begin(), m_Channels.end(), channel) != m_Channels.end()) return 0;
  m_Channels.push_back(channel);
  return 1;
}

int32_t AppDataPromulgator::Detach(CommunicationManager* channel) {
  auto it = std::find(m_Channels.begin(), m_Channels.end(), channel);
  if (it == m_Channels.end()) return 0;
  m_Channels.erase(it);
  return 1;
}

void AppDataPromulgator::DistributeRealData(const MeasureRecord* record, const pq_context* channelResults,
                                            float frequency) {
  if (m_RealDataCount == 3) {
    for (CommunicationManager* channel : m_Channels) channel->PushRealData2Comm(record, channelResults, frequency);
    m_RealDataCount = 1;
  } else {
    ++m_RealDataCount;
  }

  if (record->Flag(mr::kPstValid) == 0 && record->Flag(mr::kPltValid) == 0) return;
  SYSTEMTIME utc{};
  ce::GetSystemTime(&utc);
  if (utc.wMinute % 10 != 0) return;
  ce::DebugOutput("Fluct Coming ! \r\n");
  const FluctuationRecord fluctuation = MakeFluctuationRecord(*record, WyeWiring());
  for (CommunicationManager* channel : m_Channels) channel->PushFluctuation(&fluctuation);
}

void AppDataPromulgator::DistributeStatistics(const void* payload, const float* aggregate) {
  for (CommunicationManager* channel : m_Channels) channel->PushStatisticsData2Comm(payload, aggregate);
}

void AppDataPromulgator::DistributeEvent(const SoeRecord* record) {
  for (CommunicationManager* channel : m_Channels) channel->PushEvent(record);
}

void AppDataPromulgator::DistributeQvvrReport(const QvvrReport* report) {
  for (CommunicationManager* channel : m_Channels) channel->PushQvvrReport(report);
}

int32_t AppDataPromulgator::DistributeRecordState(int32_t eventNumber, int32_t state) {
  for (CommunicationManager* channel : m_Channels) {
    if (channel->PushRecordState(eventNumber, state) == 0) return 0;
  }
  return 1;
}

void AppDataPromulgator::DistributeIdentityString(int32_t index, const std::string& text) {
  for (CommunicationManager* channel : m_Channels) channel->SetIdentityString(index, text);
}

void AppDataPromulgator::EnableEventReports(int32_t flag) {
  for (CommunicationManager* channel : m_Channels) channel->EnableEventReports(flag);
}

int32_t AppDataPromulgator::SetVoltageEventState(int32_t flag) {
  for (CommunicationManager* channel : m_Channels) channel->SetVoltageEventState(flag);
  return 1;
}

void AppDataPromulgator::DistributeIntervalStatistics(const CStatAggregator& record) {
  for (CommunicationManager* channel : m_Channels) channel->PushIntervalStatistics(record);
}

void AppDataPromulgator::OnMessage(int32_t id, int32_t param) {
  if (id != MSGID_WIRING_CHANGED) return;
  for (CommunicationManager* channel : m_Channels) channel->ClearSoeQueue();
}

bool AppDataPromulgator::Pause(uint32_t ms) { return m_exitDistribute.Wait(ms) == ce::WaitResult::Signaled; }

void AppDataPromulgator::PwrUpDownNotifyThread() {
  while (m_Started == 0) {
    if (Pause(100)) return;
  }
  if (Pause(2000)) return;
  CPwrUpDownNotifier notifier(*this, GetModuleDir() + kHeartbeatFileName, m_PwrUpTime);
  notifier.CheckPowerDown();
  do {
    notifier.Tick();
  } while (!Pause(CPwrUpDownNotifier::kTickMs));
}
