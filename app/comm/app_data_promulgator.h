// The distributor between the acquisition side and the protocol channels: every distribute
// operation walks the attached channels in list order, synchronously in the caller's thread and
// without a lock (the list changes only at start-up and shutdown, while no producer runs). It
// thins the real-time stream to every third measurement record, hands the flicker record on in
// every tenth minute, drops the channels' queued events when the wiring changes, and owns the
// power-up and power-down reporting thread.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "ce/sync.h"
#include "ce/thread.h"
#include "foundation/message_hub.h"
#include "foundation/param_apply_ports.h"

class CommunicationManager;
class CStatAggregator;
struct MeasureRecord;
struct pq_context;
struct QvvrReport;
struct SoeRecord;

// Also the parameter apply's protocol port: the shell registers the instance with
// SetParamApplyPorts.
class AppDataPromulgator : public CMessageListener, public IProtocolPublisher {
 public:
  static constexpr int32_t kMinPwrUpTime = 10;

  // The process-wide distributor, created on first use and destroyed at exit.
  static AppDataPromulgator* GetInstance();

  // Once, by the shell's communication start before any channel exists: reads the power-up
  // delay, starts the power-up and power-down reporting thread and listens for wiring changes.
  // 1, or 0 (logged) when the configuration store or the thread is not available.
  int32_t Init();
  // The shell's data center is up (flag 1): the reporting thread starts its work. 1.
  int32_t SetStarted(int32_t flag);
  // The shell's exit, after its channels were detached: ends the reporting thread and leaves
  // the hub; Init starts them again.
  void Stop();
  // Channels are owned by the shell. Attach: 0 when already attached, else appends and 1.
  // Detach: 1 when found and removed, else 0.
  int32_t Attach(CommunicationManager* channel);
  int32_t Detach(CommunicationManager* channel);

  // After each measurement record, in the DSP receive thread: `record` the shared measurement
  // record, `channelResults` the calculation library's first measurement point, `frequency`
  // the record's frequency (Hz). Records 3, 6, 9, ... since start-up reach the channels'
  // real-time push; in minutes 0, 10, ..., 50 (UTC) a record whose Pst or Plt validity word is
  // set also goes to every channel as a FluctuationRecord.
  void DistributeRealData(const MeasureRecord* record, const pq_context* channelResults, float frequency);
  // After each statistics aggregation: `payload` the statistics job's bytes after its mask
  // (the interval time, then the four group records), `aggregate` the four 312-float vectors
  // (maximum, mean, minimum, maximum).
  void DistributeStatistics(const void* payload, const float* aggregate);
  // Alarm begins and ends, wiring changes and the power records.
  void DistributeEvent(const SoeRecord* record);
  // Voltage-event reports at begin and end.
  void DistributeQvvrReport(const QvvrReport* report);
  // Recording state (1 started, 0 ended) of event record `eventNumber`; stops at the first
  // channel that refuses. 1 when every channel accepted (also with no channel), else 0.
  int32_t DistributeRecordState(int32_t eventNumber, int32_t state);
  // Identity string `index` (10 LAN1 IP, 11 LAN1 MAC, 12 LAN2 IP, 13 LAN2 MAC), narrow text.
  void DistributeIdentityString(int32_t index, const std::string& text) override;
  // 0: only power-up and power-down records reach the station; 1: every event.
  void EnableEventReports(int32_t flag);
  // Sets (1) or clears (0) every channel's voltage-event flags without a report. 1.
  int32_t SetVoltageEventState(int32_t flag);
  // A finished day of interval statistics; the record is only read.
  void DistributeIntervalStatistics(const CStatAggregator& record);
  // After a parameter change: the channels read the configuration store at every update, so
  // there is nothing to refresh.
  void NotifyParamChanged() override {}
  // Before and after each COMTRADE event file is written: nothing to do.
  void OnDataCenterNotify2(uint32_t word) {}
  void OnDataCenterNotify3(uint32_t word) {}

  // Hub listener: a wiring change drops the events the channels queued under the old wiring.
  void OnMessage(int32_t id, int32_t param) override;

  uint32_t PwrUpTime() const { return m_PwrUpTime; }

 protected:
  AppDataPromulgator();
  // Ends the reporting thread (so it never outlives the instance) and leaves the hub.
  ~AppDataPromulgator() override;
  AppDataPromulgator(const AppDataPromulgator&) = delete;
  AppDataPromulgator& operator=(const AppDataPromulgator&) = delete;

 private:
  void PwrUpDownNotifyThread();
  // Waits `ms`; true when the instance is going away.
  bool Pause(uint32_t ms);

  std::vector<CommunicationManager*> m_Channels;
  ce::Event m_exitDistribute{true, false};  // set only when the instance is destroyed
  std::atomic<int32_t> m_Started{0};
  ce::Thread m_Thread;
  uint32_t m_PwrUpTime = kMinPwrUpTime;  // power-up delay in reporting ticks
  uint32_t m_RealDataCount = 1;          // DistributeRealData calls, counted 1..3
  int32_t m_Listening = 0;
};
