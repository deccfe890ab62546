// The recording triggers: event ids (SOE event types, digital-input ids 1000-1003) with an
// enabled word each, in the order first set.
#pragma once
#include <cstdint>
#include <mutex>
#include <vector>

// Digital inputs: input 1 set / cleared, input 2 set / cleared.
inline constexpr int32_t kTriggerInput1Set = 1000;
inline constexpr int32_t kTriggerInput1Cleared = 1001;
inline constexpr int32_t kTriggerInput2Set = 1002;
inline constexpr int32_t kTriggerInput2Cleared = 1003;

struct WaveTrigger {
  int32_t enabled = 0;
  int32_t eventId = 0;
};

class CWaveTriggerList {
 public:
  // The item with the same id gets the new enabled word; an unknown id is appended.
  void Set(const WaveTrigger& item);
  // True when an item for the id exists and is enabled.
  bool IsEnabled(int32_t eventId) const;

 private:
  mutable std::mutex m_Lock;
  std::vector<WaveTrigger> m_Items;
};
