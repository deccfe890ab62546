// The data manager's detection and recording parameters: hub messages write a pending set,
// the detection thread takes it over into the working set at its next pass.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>

#include "foundation/lock.h"
#include "foundation/message_hub.h"

class CParamMgr;

struct AcqParamValues {
  float voltLsb = 0;  // volts per count: 20 x PT / 65536
  float curLsb = 0;   // amperes per count: 20 x CT / 65536
  float ptRatio = 0;
  float ctRatio = 0;
  float ptN = 0;
  float ctN = 0;
  float hzUpLimit = 0;
  float hzLoLimit = 0;
  int32_t post = 4;  // post-trigger slots
  int32_t pre = 4;   // pre-trigger slots
  int32_t cap = 205;
  // Percent in the pending set, fractions in the working set.
  float intr = 0;
  float dip = 0;
  float swell = 0;
  float overCurrent = 0;
  float standVol = 0;
  float nomCur = 0;
  // Working set only: StandVol x PtRatio, I x CtRatio.
  float nominalU = 0;
  float nominalI = 0;
};

class CDetectionParamSet : public CMessageListener {
 public:
  // Called with the pending PtRatio, CtRatio, pt_n and ct_n when one of them changes.
  using ScaleHook = std::function<void(float ptRatio, float ctRatio, float ptN, float ctN)>;

  void SetScaleHook(ScaleHook hook) { m_ScaleHook = std::move(hook); }

  void OnValueChanged(int32_t id, float value) override;
  void OnMessage(int32_t id, int32_t param) override;

  // The start-up load from the configuration store, as if the hub had posted every value.
  int LoadFromConfig(const CParamMgr& store);

  // Detection thread: when values are pending, copies them into the working set and derives
  // its values; true when it did.
  bool ApplyPending();
  // Detection thread: true once after a wiring change.
  bool TakeWiringChanged() { return m_WiringChanged.exchange(0) != 0; }

  const AcqParamValues& Working() const { return m_Working; }
  float GetVoltageIgnoreLimit() const { return m_VoltIgnoreLimit; }

 private:
  void SetPending();

  CLock m_Lock;  // the pending set
  AcqParamValues m_Pending;
  AcqParamValues m_Working;  // detection thread only
  std::atomic<int> m_PendingFlag{0};
  std::atomic<int> m_WiringChanged{0};
  std::atomic<float> m_VoltIgnoreLimit{0.1f};
  ScaleHook m_ScaleHook;
};
