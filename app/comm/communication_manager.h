// CommunicationManager: one protocol channel. It creates the plug-in object through the
// plug-in library's exports, owns the channel's data image, attaches the two, starts and stops
// the server, and turns what AppDataPromulgator distributes into updates of the image followed
// by change notifications to the plug-in. The update operations run synchronously in the
// caller's thread without a lock of their own (the image's queues carry theirs); the flags are
// single words. They are virtual so that tests can attach recording channels.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "comm/protocol_library.h"
#include "comm/protocol_plugin.h"

struct MeasureRecord;
struct pq_context;
struct QvvrReport;
struct SoeRecord;
struct FluctuationRecord;
class CStatAggregator;
class CommunicationData;

class CommunicationManager {
 public:
  static constexpr int32_t kWiringEvent = 23;
  static constexpr int32_t kPowerUpEvent = 25;
  static constexpr int32_t kPowerDownEvent = 26;

  // A channel over the plug-in library's exports (none: AttachProtocol fails).
  explicit CommunicationManager(const ProtocolExports& exports = {});
  // Releases a plug-in and an image still held (the shell detaches first).
  virtual ~CommunicationManager();
  CommunicationManager(const CommunicationManager&) = delete;
  CommunicationManager& operator=(const CommunicationManager&) = delete;

  // Creates the plug-in object, reads the change test settings, creates and initialises the
  // data image and attaches the plug-in to it with `callback`. 1, or 0 when no object was
  // created, the image could not be made, or the plug-in refused (the image is then deleted).
  int32_t AttachProtocol(RemoteRequestCallback callback);
  // Starts the server and its event time; 1, or 0 without a plug-in or when either fails.
  int32_t Start();
  // The plug-in's StopServer result; 0 without a plug-in.
  int32_t Stop();
  // Detaches and releases the plug-in, then deletes the image; the result of the plug-in's
  // Detach. Without an image: 0 (a plug-in left from a refused attach is released).
  int32_t DetachProtocol();

  // Real-time part of the data image from one measurement record: `record` is the shared
  // measurement record, `channelResults` the calculation library's first measurement point
  // (its voltage channel results L1 to L3) of the same cycle, `frequency` the record's
  // frequency in Hz. Notifies the plug-in with change code 0.
  virtual void PushRealData2Comm(const MeasureRecord* record, const pq_context* channelResults, float frequency);

  // Statistics blocks of the data image: `payload` points at the statistics job's bytes after
  // its mask (the interval's 16-byte SYSTEMTIME, then the four group records of 1786 floats);
  // `aggregate` at four vectors of 312 floats back to back (maximum, mean, minimum, maximum).
  // Notifies the plug-in with change code 1.
  virtual void PushStatisticsData2Comm(const void* payload, const float* aggregate);

  // Queues an event for the station: power up (25) and power down (26) always, wiring changes
  // (23) only update the wiring state, other types only while event reports are enabled.
  virtual void PushEvent(const SoeRecord* record);

  // Queues a voltage-event report; a begin report (0) sets the voltage-event flags and arms the
  // suppression of the next alarm events of types 5, 6 and 21, an end report (1) clears the
  // real-time and interval flags. Notifies the plug-in with change code 16.
  virtual void PushQvvrReport(const QvvrReport* report);

  // Recording state: state 1 starts a recording with `eventNumber` on an idle image, state 0
  // ends a running one. 1 when the state changed (and the plug-in was notified with change
  // code 11), 0 when nothing was written.
  virtual int32_t PushRecordState(int32_t eventNumber, int32_t state);

  // Hands the flicker and fluctuation record to the plug-in; the data image is not touched.
  virtual void PushFluctuation(const FluctuationRecord* record);

  // Writes identity string `index` (narrow text) into the data image, when one exists.
  virtual void SetIdentityString(int32_t index, const std::string& text);

  // Event reports enabled = flag (with 0 only power-up, power-down and wiring events reach the
  // image); 1.
  virtual int32_t EnableEventReports(int32_t flag);

  // Non-zero: the real-time, statistics and interval voltage-event flags set; 0: the real-time
  // and interval flags cleared (the statistics flag stays). 1.
  virtual int32_t SetVoltageEventState(int32_t flag);

  // Drops the events queued for the station, when a data image exists.
  virtual void ClearSoeQueue();

  // A finished day of interval statistics; the record is only read. Does nothing; 1.
  virtual int32_t PushIntervalStatistics(const CStatAggregator& record);

  // The plug-in's NotifyDataChanged result.
  int32_t NotifyProtocol(int32_t code);
  // The next alarm events of types 5, 6 and 21 are dropped.
  void ArmEventSuppression();

  // Fills statistics block `group` (1..4) from group record `group` of `payload` (the first
  // group record being `firstGroup`) and aggregate vector `aggregate` (312 floats), and stores
  // the group's changed lists.
  void FillStatisticsImage(int32_t group, int32_t firstGroup, const void* payload, const float* aggregate,
                           float* block);
  // 1 as soon as |previous[i] - values[i] / divisor| > previous[i] x change rate, else 0.
  int32_t IsArrayChanged(const float* previous, const float* values, uint32_t count, float divisor) const;

 private:
  // Puts an event into the queue and notifies (a full queue drops it).
  void QueueEvent(const SoeRecord* record);
  // Drops the record when `skip` is set (clearing it), else queues it.
  void QueueUnlessSkipped(const SoeRecord* record, std::atomic<int32_t>& skip);

  ProtocolExports m_Exports;
  CommunicationData* m_Data = nullptr;
  IProtocolPlugin* m_Plugin = nullptr;
  int32_t m_ChangeTestEnabled = 1;
  float m_ChangeRate = 0.0f;
  std::atomic<int32_t> m_VoltEventRealTime{0};
  std::atomic<int32_t> m_VoltEventStatistics{0};
  std::atomic<int32_t> m_SkipType5{0};
  std::atomic<int32_t> m_SkipType6{0};
  std::atomic<int32_t> m_SkipType21{0};
  std::atomic<int32_t> m_EventReportsEnabled{1};
  std::atomic<int32_t> m_VoltEventInterval{0};
  std::mutex m_RecordStateLock;
};
