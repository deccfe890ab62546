#include "core/alarm_output_state.h"

#include "foundation/alarm_type_names.h"
#include "foundation/system_helpers.h"
#include "foundation/param_mgr.h"
#include "core/relay_control.h"

CAlarmOutputState* CAlarmOutputState::GetInstance() {
  static CAlarmOutputState instance;
  return &instance;
}

int CAlarmOutputState::Reset() {
  CAutoLock guard(&m_Lock);
  m_ActiveMask[0] = m_ActiveMask[1] = 0;
  for (auto& count : m_ActiveCount) count = 0;
  for (int relay = 0; relay < kRelays; ++relay) {
    m_ActionType[relay] = 1;
    RecordAction(relay, kActionReset, 0, 1);
    CRelayManager::GetInstance()->SetOutput(relay, 1);
  }
  LoadRelayConfig();
  return 1;
}

int CAlarmOutputState::LoadRelayConfig() {
  CParamMgr* params = CParamMgr::GetInstance();
  if (params == nullptr) {
    WriteSysLog("alarm relay: no configuration store, relay configuration not loaded", 1);
    return 0;
  }
  RELAYPARAM relayParam;
  params->GetRelayParam(&relayParam);
  CAutoLock guard(&m_Lock);
  ApplyRelayConfig(relayParam.relay[kAlarmRelay]);
  return 1;
}

void CAlarmOutputState::ApplyRelayConfig(const RELAYITEM& relay) {
  CAutoLock guard(&m_Lock);
  bool* enabled = m_Enabled[kAlarmRelay];
  for (int type = 0; type < kCountedTypes; ++type) enabled[type] = false;
  for (int row = 0; row < kSteadyTypes; ++row) {
    if (relay.steadyEventList[row] != 0) enabled[kSteadyEventTypes[row]] = true;
  }
  m_ActionType[kAlarmRelay] = static_cast<uint32_t>(relay.actionType);
  uint32_t& mask = m_ActiveMask[kAlarmRelay];
  for (int type : kSteadyEventTypes) {
    uint32_t bit = 1u << type;
    if (enabled[type]) {
      if (m_ActiveCount[type] >= 1 && !(mask & bit)) {
        mask |= bit;
        if (GetRelayOutputState(kAlarmRelay) != m_ActionType[kAlarmRelay]) {
          Drive(kActionSet, type, m_ActionType[kAlarmRelay]);
        }
      }
    } else if (mask & bit) {
      mask &= ~bit;
      if (mask == 0 && GetRelayOutputState(kAlarmRelay) == m_ActionType[kAlarmRelay]) {
        Drive(kActionRelease, type, m_ActionType[kAlarmRelay] ? 0 : 1);
      }
    }
  }
}

// Event types outside the count table are refused: they would index past it.
int CAlarmOutputState::OnEvent(int eventType, int begin) {
  CAutoLock guard(&m_Lock);
  if (eventType == kWiringChange) return Reset();
  if (eventType < 0 || eventType >= kCountedTypes) {
    WriteSysLog("alarm relay: event type " + std::to_string(eventType) + " out of range", 1);
    return 0;
  }
  if (begin) {
    ++m_ActiveCount[eventType];
    EventBegins(eventType);
  } else {
    --m_ActiveCount[eventType];
    EventEnds(eventType);
  }
  return 1;
}

void CAlarmOutputState::EventBegins(int eventType) {
  if (!m_Enabled[kAlarmRelay][eventType]) return;
  m_ActiveMask[kAlarmRelay] |= 1u << eventType;
  if (GetRelayOutputState(kAlarmRelay) != m_ActionType[kAlarmRelay]) {
    Drive(kActionSet, eventType, m_ActionType[kAlarmRelay]);
  }
}

void CAlarmOutputState::EventEnds(int eventType) {
  if (!m_Enabled[kAlarmRelay][eventType] || m_ActiveCount[eventType] != 0) return;
  m_ActiveMask[kAlarmRelay] &= ~(1u << eventType);
  if (m_ActiveMask[kAlarmRelay] == 0 && GetRelayOutputState(kAlarmRelay) == m_ActionType[kAlarmRelay]) {
    Drive(kActionRelease, eventType, m_ActionType[kAlarmRelay] ? 0 : 1);
  }
}

void CAlarmOutputState::Drive(uint32_t action, int eventType, uint32_t state) {
  RecordAction(kAlarmRelay, action, static_cast<uint32_t>(eventType), state);
  CRelayManager::GetInstance()->SetOutput(kAlarmRelay, state);
}

void CAlarmOutputState::RecordAction(int relay, uint32_t action, uint32_t eventType, uint32_t state) {
  CAutoLock guard(&m_Lock);
  RelayActionRecord& record = m_Action[relay ? 1 : 0];
  record.valid = 1;
  ce::GetLocalTime(&record.time);
  record.action = action;
  record.eventType = eventType;
  record.state = state;
}

void CAlarmOutputState::ClearAction(int relay) {
  CAutoLock guard(&m_Lock);
  m_Action[relay ? 1 : 0] = RelayActionRecord{};
}

RelayActionRecord CAlarmOutputState::GetChannel(int relay) const {
  CAutoLock guard(&m_Lock);
  return m_Action[relay ? 1 : 0];
}

uint32_t CAlarmOutputState::GetActiveMask(int relay) const {
  CAutoLock guard(&m_Lock);
  return m_ActiveMask[relay ? 1 : 0];
}

int CAlarmOutputState::GetActiveCount(int eventType) const {
  CAutoLock guard(&m_Lock);
  return eventType >= 0 && eventType < kCountedTypes ? m_ActiveCount[eventType] : 0;
}

std::string CAlarmOutputState::GetEventText(int eventType) const { return GetAlarmTypeName(eventType); }

std::string CAlarmOutputState::GetTransientName(int kind) {
  static const char* const kNames[4] = {"电压暂升", "电压暂降", "电压中断", "冲击电流"};
  return kind >= 0 && kind < 4 ? kNames[kind] : std::string();
}
