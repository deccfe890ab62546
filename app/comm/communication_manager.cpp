#include "comm/communication_manager.h"

#include <new>

#include "ce/debug.h"
#include "comm/communication_data.h"
#include "foundation/param_mgr.h"

namespace {
constexpr int32_t kAlarmPst = 5;
constexpr int32_t kAlarmPlt = 6;
constexpr int32_t kAlarmFluctuation = 21;
constexpr int32_t kReportBegin = 0;
constexpr int32_t kReportEnd = 1;
// Wiring category and sub-type of the event's phase and order fields with physical
// connection state 0; every other wiring reads 1.
constexpr int32_t kWiringCategoryZero = 4;
constexpr int32_t kWiringSubTypeZero = 1;
}  // namespace

CommunicationManager::CommunicationManager(const ProtocolExports& exports) : m_Exports(exports) {}

CommunicationManager::~CommunicationManager() {
  if (m_Data || m_Plugin) DetachProtocol();
}

int32_t CommunicationManager::AttachProtocol(RemoteRequestCallback callback) {
  IProtocolPlugin* plugin = m_Exports.create ? m_Exports.create() : nullptr;
  if (!plugin) return 0;
  m_Plugin = plugin;
  QWNEWPARAM qw{};
  if (const CParamMgr* store = CParamMgr::GetInstance()) {
    store->GetQWNewParam(&qw);
    m_ChangeTestEnabled = qw.isOpenDataChange;
    m_ChangeRate = static_cast<float>(qw.mDataChangerate);
  }
  m_Data = new (std::nothrow) CommunicationData;
  if (!m_Data) return 0;
  m_Data->InitData();
  if (m_Plugin->Attach(m_Data, callback, 0) == 0) {
    delete m_Data;
    m_Data = nullptr;
    return 0;
  }
  return 1;
}

int32_t CommunicationManager::Start() {
  if (!m_Plugin || m_Plugin->StartServer() == 0) return 0;
  if (m_Plugin->InitSoeTime() == 0) {
    ce::DebugOutput("[InitSoeTime] failed!\r\n");
    return 0;
  }
  return 1;
}

int32_t CommunicationManager::Stop() { return m_Plugin ? m_Plugin->StopServer() : 0; }

int32_t CommunicationManager::DetachProtocol() {
  if (!m_Data) {
    // The plug-in of a refused attach never held the image: only release it.
    if (m_Plugin && m_Exports.free) m_Exports.free(m_Plugin);
    m_Plugin = nullptr;
    return 0;
  }
  int32_t detached = 0;
  if (m_Plugin) {
    detached = m_Plugin->Detach();
    if (m_Exports.free) m_Exports.free(m_Plugin);
    m_Plugin = nullptr;
  }
  delete m_Data;
  m_Data = nullptr;
  return detached != 0 ? 1 : 0;
}

void CommunicationManager::PushEvent(const SoeRecord* record) {
  if (!record || !m_Data) return;
  switch (record->type) {
    case kWiringEvent: {
      const bool zero = record->phase == kWiringCategoryZero && record->harmOrder == kWiringSubTypeZero;
      m_Data->SetStateValue(CommunicationData::kWiringStateIndex, zero ? 0 : 1);
      return;
    }
    case kPowerUpEvent:
    case kPowerDownEvent: QueueEvent(record); return;
    default: break;
  }
  if (m_EventReportsEnabled == 0) return;
  switch (record->type) {
    case kAlarmPst: QueueUnlessSkipped(record, m_SkipType5); break;
    case kAlarmFluctuation: QueueUnlessSkipped(record, m_SkipType21); break;
    case kAlarmPlt: QueueUnlessSkipped(record, m_SkipType6); break;
    default: QueueEvent(record); break;
  }
}

void CommunicationManager::QueueEvent(const SoeRecord* record) {
  m_Data->PutSoeEvent(record);
  NotifyProtocol(kChangeSoeQueued);
}

void CommunicationManager::QueueUnlessSkipped(const SoeRecord* record, std::atomic<int32_t>& skip) {
  if (skip.exchange(0) != 0) return;
  QueueEvent(record);
}

void CommunicationManager::PushQvvrReport(const QvvrReport* report) {
  if (!report || !m_Data) return;
  m_Data->PutQvvrReport(report);
  if (report->beginEnd == kReportBegin) {
    m_VoltEventRealTime = 1;
    m_VoltEventStatistics = 1;
    m_VoltEventInterval = 1;
    ArmEventSuppression();
  } else if (report->beginEnd == kReportEnd) {
    m_VoltEventRealTime = 0;
    m_VoltEventInterval = 0;
  }
  NotifyProtocol(kChangeQvvrQueued);
}

int32_t CommunicationManager::PushRecordState(int32_t eventNumber, int32_t state) {
  if (!m_Data) return 0;
  {
    // The recorder, the data center and requests report from their own threads: one change at
    // a time, each written whole.
    std::lock_guard g(m_RecordStateLock);
    RecordStateBlock block{};
    m_Data->GetRecordState(0, &block, sizeof block);
    if (block.running == 0 && state == 1) {
      block.running = block.runningCopy = 1;
      block.eventNumber = eventNumber;
    } else if (block.running == 1 && state == 0) {
      block.running = block.runningCopy = 0;
    } else {
      return 0;
    }
    m_Data->SetRecordState(0, &block, sizeof block);
    m_Data->SetFlag(1, block.running);
  }
  NotifyProtocol(kChangeRecordState);
  return 1;
}

void CommunicationManager::PushFluctuation(const FluctuationRecord* record) {
  if (m_Plugin && record) m_Plugin->PushFluctuation(record);
}

void CommunicationManager::SetIdentityString(int32_t index, const std::string& text) {
  if (m_Data) m_Data->SetIdentityString(index, text.c_str());
}

int32_t CommunicationManager::EnableEventReports(int32_t flag) {
  m_EventReportsEnabled = flag;
  return 1;
}

int32_t CommunicationManager::SetVoltageEventState(int32_t flag) {
  if (flag != 0) {
    m_VoltEventRealTime = 1;
    m_VoltEventStatistics = 1;
    m_VoltEventInterval = 1;
  } else {
    m_VoltEventRealTime = 0;
    m_VoltEventInterval = 0;
  }
  return 1;
}

void CommunicationManager::ClearSoeQueue() {
  if (m_Data) m_Data->ClearSoeEvents();
}

int32_t CommunicationManager::PushIntervalStatistics(const CStatAggregator&) { return 1; }

int32_t CommunicationManager::NotifyProtocol(int32_t code) { return m_Plugin ? m_Plugin->NotifyDataChanged(code) : 0; }

void CommunicationManager::ArmEventSuppression() {
  m_SkipType5 = 1;
  m_SkipType6 = 1;
  m_SkipType21 = 1;
}
