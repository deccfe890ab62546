// Power-up and power-down reporting: the steps of AppDataPromulgator's reporting thread. The
// program keeps a heartbeat time in binary.bin while it runs; at start-up a heartbeat 11 s or
// more in the past is reported as a power down stamped with it, and a fixed number of ticks
// later the power up is reported stamped with the current time. Both go to every channel
// through AppDataPromulgator::DistributeEvent.
#pragma once
#include <cstdint>
#include <string>

class AppDataPromulgator;

class CPwrUpDownNotifier {
 public:
  static constexpr int32_t kPowerUpType = 25;
  static constexpr int32_t kPowerDownType = 26;
  static constexpr int64_t kPowerDownGapSeconds = 11;
  static constexpr uint32_t kHeartbeatTicks = 10;  // the heartbeat is written every 10 ticks
  static constexpr uint32_t kTickMs = 200;

  // `heartbeatPath` is binary.bin's path; `pwrUpTime` the power-up delay in ticks.
  CPwrUpDownNotifier(AppDataPromulgator& distributor, std::string heartbeatPath, uint32_t pwrUpTime);

  // Once per program start, before the first tick.
  void CheckPowerDown();
  // One tick: on every tenth the heartbeat (the first after 10 ticks), then, on tick
  // `pwrUpTime`, the power-up event (once).
  void Tick();

 private:
  AppDataPromulgator& m_Distributor;
  std::string m_Path;
  uint32_t m_PwrUpTime;
  uint32_t m_Ticks = 0;
  uint32_t m_PowerUpCount = 0;
  bool m_PowerUpSent = false;
  bool m_WriteFailed = false;  // a failed heartbeat is logged once until one succeeds
};
