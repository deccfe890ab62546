#include "screens/screen_data_copy.h"

#include <algorithm>
#include <cstring>

#include "foundation/lock.h"

namespace {

// Holds `lock` for the scope when there is one (a page fed without a writer has none).
class CopyGuard {
 public:
  explicit CopyGuard(CLock* lock) : m_Lock(lock) {
    if (m_Lock) m_Lock->Lock();
  }
  ~CopyGuard() {
    if (m_Lock) m_Lock->Unlock();
  }
  CopyGuard(const CopyGuard&) = delete;
  CopyGuard& operator=(const CopyGuard&) = delete;

 private:
  CLock* m_Lock;
};

}  // namespace

void CopyRecord(const SharedRecord& shared, MeasureRecord* out) {
  if (!shared.record) {
    std::memset(out, 0, sizeof *out);
    return;
  }
  CopyGuard guard(shared.lock);
  std::memcpy(out, shared.record, sizeof *out);
}

void CopyRecordFloats(const SharedRecord& shared, std::span<const uint32_t> words, float* out) {
  if (!shared.record) {
    std::fill_n(out, words.size(), 0.0f);
    return;
  }
  CopyGuard guard(shared.lock);
  for (size_t i = 0; i < words.size(); ++i) out[i] = words[i] < mr::kWords ? shared.record->Float(words[i]) : 0.0f;
}

void CopyWave(const SharedWave& shared, WaveBlock* out) {
  if (!shared.buffer) {
    std::memset(out, 0, sizeof *out);
    return;
  }
  CopyGuard guard(shared.lock);
  std::memcpy(out, shared.buffer, sizeof *out);
}

uint32_t CopyPeriodCounter(const SharedWave& shared) {
  if (!shared.buffer) return 0;
  uint32_t counter = 0;
  CopyGuard guard(shared.lock);
  std::memcpy(&counter, shared.buffer + kWavePeriodOffset, sizeof counter);
  return counter;
}
