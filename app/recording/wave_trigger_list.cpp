#include "recording/wave_trigger_list.h"

#include <algorithm>

namespace {
template <typename Items>
auto FindId(Items& items, int32_t eventId) {
  return std::find_if(items.begin(), items.end(), [eventId](const WaveTrigger& t) { return t.eventId == eventId; });
}
}  // namespace

void CWaveTriggerList::Set(const WaveTrigger& item) {
  std::lock_guard<std::mutex> guard(m_Lock);
  auto it = FindId(m_Items, item.eventId);
  if (it != m_Items.end()) {
    it->enabled = item.enabled;
  } else {
    m_Items.push_back(item);
  }
}

bool CWaveTriggerList::IsEnabled(int32_t eventId) const {
  std::lock_guard<std::mutex> guard(m_Lock);
  auto it = FindId(m_Items, eventId);
  return it != m_Items.end() && it->enabled != 0;
}
