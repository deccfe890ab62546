// Whether the supply voltage is present, judged per measurement record, and the start-up
// window in which event reports to the protocol side are switched on or off.
#pragma once
#include <atomic>
#include <cstdint>

class IPresenceActions {
 public:
  virtual ~IPresenceActions() = default;
  virtual void SetVoltageEventState(int32_t state) = 0;
  virtual void EnableEventReports(int32_t enable) = 0;
  // Alarms reset, every lamp off, lamp 0 on.
  virtual void ResetAlarmsAndLamps() = 0;
};

class CVoltagePresence {
 public:
  static constexpr int kWindowRecords = 4;

  explicit CVoltagePresence(IPresenceActions* actions) : m_Actions(actions) {}

  // One measurement record: the phase r.m.s. voltages and the presence limit L (primary volts).
  void OnRecord(const float voltRms[3], float limit, bool detectorIdle, bool communicationStarted);
  // Per AD block: a low L1 half-cycle value or a voltage event in progress.
  void Clear() { m_Present = 0; }

  bool IsPresent() const { return m_Present != 0; }
  bool EventReportsEnabled() const { return m_ReportsEnabled != 0; }

 private:
  void StartUpWindow(const float voltRms[3], float limit);

  IPresenceActions* m_Actions;
  std::atomic<int32_t> m_Present{0};
  std::atomic<int32_t> m_ReportsEnabled{1};
  float m_Previous[3] = {0, 0, 0};
  bool m_FirstSeen = false;
  bool m_Waiting = true;
  bool m_CountdownActive = true;
  int m_Countdown = kWindowRecords;
  int m_Missing = 0;
};
