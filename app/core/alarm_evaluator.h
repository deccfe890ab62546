// Steady-state alarms of the measurement records: voltage deviation, THD, unbalance, flicker,
// harmonics, r.m.s. limits and differences, fluctuation. Every begin and end becomes an event
// record and drives the indicator lamps.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>

#include "ce/time.h"
#include "foundation/lock.h"
#include "foundation/message_hub.h"
#include "foundation/param_records.h"
#include "records/measure_record.h"
#include "records/soe_record.h"

class CParamMgr;
class CWireConnMgr;
class ISoeQueue;

// Alarm kinds (the event type of a kind is AlarmEventType).
enum : int32_t {
  kAlarmThd = 1,
  kAlarmUnbalance = 3,
  kAlarmDevUp = 5,
  kAlarmDevLo = 6,
  kAlarmPst = 7,
  kAlarmPlt = 8,
  kAlarmVoltHarm = 9,
  kAlarmCurHarm = 10,
  kAlarmRmsVUp = 15,
  kAlarmRmsVLo = 16,
  kAlarmRmsAUp = 17,
  kAlarmRmsALo = 18,
  kAlarmRmsVDif = 19,
  kAlarmRmsADif = 20,
  kAlarmFluct = 21,
};
// Event type of an alarm kind; -1 for a kind that is not reported.
int32_t AlarmEventType(int32_t kind);

struct AlarmState {
  int32_t kind = 0;
  int32_t phase = -1;
  int32_t order = -1;
  bool active = false;
  float value = 0;
};

// Thresholds in the units of the record: volts and amperes primary, percent.
struct AlarmLimits {
  float nominalU = 0;  // StandVol x PtRatio
  float nominalI = 0;  // I x CtRatio
  float thdV = 0, curThd = 0, imbV = 0, curImb = 0;
  float devUpPct = 0, devLoPct = 0;  // percent of the nominal (107 for +7 %)
  float devUp = 0, devLo = 0;        // volts: percent x nominalU / 100
  float pst = 0, plt = 0;
  float rmsVUp = 0, rmsVLo = 0, rmsAUp = 0, rmsALo = 0, rmsVDif = 0, rmsADif = 0, fluct = 0;
  float voltHarm[kHarmLimitCount] = {};
  float curHarm[kHarmLimitCount] = {};
};

class CAlarmEvaluator : public CMessageListener {
 public:
  static constexpr int32_t kListenerKey = 1;
  // Hands a record to the protocol side.
  using Distribute = std::function<void(const SoeRecord&)>;

  CAlarmEvaluator(const CParamMgr* store, CWireConnMgr* wiring, ISoeQueue* soe, Distribute distribute);

  // Loads the thresholds and limit tables and resets the alarms.
  void Init();
  // Registers with the message hub for the ids this evaluator follows.
  void Register();
  void Unregister();
  // Every alarm inactive without reports; lamps are left alone.
  void ResetAlarms();
  // Alarm thread: one record with voltage present.
  void Evaluate(const MeasureRecord& record);

  void OnValueChanged(int32_t id, float value) override;
  void OnMessage(int32_t id, int32_t param) override;

  // Lamps back to normal and the whole configuration taken again at the next evaluation.
  void Reload();

  const AlarmLimits& Limits() const { return m_Limits; }
  const AlarmState& State(int32_t kind, int order = 2) const;

 private:
  void Load(AlarmLimits* out) const;
  void ApplyPending();
  void DerivePendingDeviation();
  void Report(const AlarmState& state);

  // A scan check: `value(p)` beyond `level` (above, or below when !upper).
  template <typename Value>
  void Scan(AlarmState& state, Value value, float level, bool upper, const bool covered[3], int lamp, bool lampFirst);
  template <typename Value>
  void Band(AlarmState& state, Value value, float begin, float end, bool upper);
  void CheckDeviation();
  void CheckThd();
  void CheckUnbalance();
  void CheckFlicker();
  void CheckCurrentHarmonics();
  void CheckRmsGroup();
  void CheckVoltageHarmonics();

  const CParamMgr* m_Store;
  CWireConnMgr* m_Wiring;
  ISoeQueue* m_Soe;
  Distribute m_Distribute;

  AlarmLimits m_Limits;  // alarm thread only
  CLock m_PendingLock;
  AlarmLimits m_Pending;
  std::atomic<int> m_ReloadFlag{0};  // take the pending thresholds
  std::atomic<int> m_FullReload{0};  // take the whole pending set
  std::atomic<int> m_ResetFlag{0};

  float m_RefVolt[3] = {};
  float m_RefCur[3] = {};
  MeasureRecord m_Record{};
  SYSTEMTIME m_Time{};
  bool m_Covered[3] = {true, true, true};

  AlarmState m_Thd, m_Unbalance, m_DevUp, m_DevLo, m_Pst, m_Plt;
  AlarmState m_VoltHarm[kHarmLimitCount], m_CurHarm[kHarmLimitCount];
  AlarmState m_RmsVUp, m_RmsVLo, m_RmsAUp, m_RmsALo, m_RmsVDif, m_RmsADif, m_Fluct;
};
