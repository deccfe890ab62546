#include "comm/power_notifier.h"

#include <utility>

#include "comm/app_data_promulgator.h"
#include "ce/debug.h"
#include "ce/time.h"
#include "comm/heartbeat_file.h"
#include "records/soe_record.h"

namespace {

void DistributePowerRecord(AppDataPromulgator& distributor, int32_t type, const SYSTEMTIME& time) {
  SoeRecord record;
  record.time = time;
  record.type = type;
  record.begin = 1;
  distributor.DistributeEvent(&record);
}

const char* ReadFailureText(HeartbeatRead result) {
  switch (result) {
    case HeartbeatRead::kUnreadable: return "binary.bin cannot be read: no power-down check\r\n";
    case HeartbeatRead::kShort: return "binary.bin holds fewer than 16 bytes: no power-down check\r\n";
    case HeartbeatRead::kInvalid: return "binary.bin holds no valid time: no power-down check\r\n";
    case HeartbeatRead::kOk:
    case HeartbeatRead::kMissing: break;
  }
  return nullptr;
}

}  // namespace

CPwrUpDownNotifier::CPwrUpDownNotifier(AppDataPromulgator& distributor, std::string heartbeatPath, uint32_t pwrUpTime)
    : m_Distributor(distributor), m_Path(std::move(heartbeatPath)), m_PwrUpTime(pwrUpTime) {}

void CPwrUpDownNotifier::CheckPowerDown() {
  SYSTEMTIME stored{};
  const HeartbeatRead result = ReadHeartbeat(m_Path, &stored);
  if (result != HeartbeatRead::kOk) {
    // A missing file is the first start: nothing to report.
    if (const char* text = ReadFailureText(result)) ce::DebugOutput(text);
    return;
  }
  SYSTEMTIME now{};
  ce::GetLocalTime(&now);
  // A heartbeat later than now (clock set back) gives a negative gap: no event.
  const int64_t gap = SecondsSince1970(now) - SecondsSince1970(stored);
  if (gap >= kPowerDownGapSeconds) DistributePowerRecord(m_Distributor, kPowerDownType, stored);
}

void CPwrUpDownNotifier::Tick() {
  if (m_Ticks == kHeartbeatTicks) {
    SYSTEMTIME now{};
    ce::GetLocalTime(&now);
    const bool written = WriteHeartbeat(m_Path, now);
    if (!written && !m_WriteFailed) ce::DebugOutput(" Write Binary.bin Failed, no heartbeat kept\r\n");
    m_WriteFailed = !written;
    m_Ticks = 0;
  }
  if (!m_PowerUpSent) {
    if (m_PowerUpCount == m_PwrUpTime) {
      SYSTEMTIME now{};
      ce::GetLocalTime(&now);
      DistributePowerRecord(m_Distributor, kPowerUpType, now);
      m_PowerUpSent = true;
    }
    ++m_PowerUpCount;
  }
  ++m_Ticks;
}
