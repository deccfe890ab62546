// Over- and under-frequency events of the measurement records: lamp 1 and an event record at
// every begin and end.
#pragma once
#include <functional>

#include "ce/time.h"
#include "records/soe_record.h"

class ISoeQueue;

inline constexpr int32_t kSoeOverFrequency = 1;
inline constexpr int32_t kSoeUnderFrequency = 2;
inline constexpr int kFrequencyLamp = 1;

class CFrequencyLimits {
 public:
  // Hands a record to the protocol side.
  using Distribute = std::function<void(const SoeRecord&)>;

  CFrequencyLimits(ISoeQueue* soe, Distribute distribute);

  // Both events inactive; lamps and reports are left as they are.
  void Reset();
  // One record's frequency against the working limits; records carry `time` (local).
  void Check(float frequency, float upper, float lower, const SYSTEMTIME& time);

  bool IsActive(int32_t type) const { return Event(type).active; }

 private:
  struct FrequencyEvent {
    int32_t type;
    int32_t phase = 0;
    bool active = false;
    float value = 0;
  };
  FrequencyEvent& Event(int32_t type) { return type == kSoeOverFrequency ? m_Over : m_Under; }
  const FrequencyEvent& Event(int32_t type) const { return type == kSoeOverFrequency ? m_Over : m_Under; }
  void Begin(FrequencyEvent& e, float f, const SYSTEMTIME& time);
  void End(FrequencyEvent& e, float f, const SYSTEMTIME& time);
  void Report(const FrequencyEvent& e, const SYSTEMTIME& time);

  ISoeQueue* m_Soe;
  Distribute m_Distribute;
  FrequencyEvent m_Over{kSoeOverFrequency};
  FrequencyEvent m_Under{kSoeUnderFrequency};
};
