// Which steady-state events drive relay 2 (index 1): active counts per event type, the events
// it selects from the relay configuration, and the last action taken on each relay. Every
// operation runs under one lock: the event writer, the relay page and the wiring reset meet
// here from different threads.
#pragma once
#include <cstdint>
#include <string>

#include <ce/time.h>

#include "foundation/lock.h"

struct RELAYITEM;

// Last action taken on a relay.
struct RelayActionRecord {
  uint32_t valid;
  SYSTEMTIME time;  // local time
  uint32_t action;  // CAlarmOutputState::kActionSet, kActionRelease or kActionReset
  uint32_t eventType;
  uint32_t state;  // output state driven
};

class CAlarmOutputState {
 public:
  static constexpr int kRelays = 2;
  static constexpr int kCountedTypes = 30;  // event types 0-29 are counted
  static constexpr int kEnableTypes = 34;
  static constexpr int kSteadyTypes = 11;
  // The event type of each row of a relay's steadyEventList, as the rows' captions name them
  // (row 8 "谐波电压含有率越限" 13, row 9 "电压总畸变越限" 11, row 10 "谐波电流有效值越限" 14).
  static constexpr int kSteadyEventTypes[kSteadyTypes] = {1, 7, 2, 8, 3, 9, 4, 10, 13, 11, 14};
  static constexpr int kWiringChange = 23;
  static constexpr int kAlarmRelay = 1;
  static constexpr uint32_t kActionSet = 0;
  static constexpr uint32_t kActionRelease = 2;
  static constexpr uint32_t kActionReset = 3;

  static CAlarmOutputState* GetInstance();
  void Release() {}

  // Counts and masks cleared, both relays recorded as reset and driven to 1, then the relay
  // configuration loaded. 1.
  int Reset();
  // Reads the entry of relay 2 (index 1) of the relay configuration and applies it; 0 without
  // the store.
  int LoadRelayConfig();
  // Takes relay 2's selection and action type and brings its output in line with the active
  // events.
  void ApplyRelayConfig(const RELAYITEM& relay);
  // A begin (non-zero) or end of an event of `eventType`; 0 for a type outside 0-29, else 1.
  int OnEvent(int eventType, int begin);
  int OnRecordEvent(int kind, int begin) { return 1; }

  void RecordAction(int relay, uint32_t action, uint32_t eventType, uint32_t state);
  void ClearAction(int relay);
  // A copy of the relay's last-action record.
  RelayActionRecord GetChannel(int relay) const;
  int GetActiveCount(int eventType) const;
  uint32_t GetActiveMask(int relay) const;

  std::string GetEventText(int eventType) const;
  // "电压暂升", "电压暂降", "电压中断", "冲击电流" for kinds 0-3; empty for any other kind.
  static std::string GetTransientName(int kind);

 private:
  CAlarmOutputState() = default;
  void Drive(uint32_t action, int eventType, uint32_t state);
  void EventBegins(int eventType);
  void EventEnds(int eventType);

  mutable CLock m_Lock;
  RelayActionRecord m_Action[kRelays] = {};
  uint32_t m_ActiveMask[kRelays] = {};
  int32_t m_ActiveCount[kCountedTypes] = {};
  bool m_Enabled[kRelays][kEnableTypes] = {};
  uint32_t m_ActionType[kRelays] = {};
};
