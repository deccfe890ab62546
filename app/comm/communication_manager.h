// One protocol channel as the distributor sees it: the operations AppDataPromulgator calls on
// every attached channel, synchronously in the caller's thread. The channel implementation
// provides them; tests attach a recording subclass.
#pragma once
#include <cstdint>
#include <string>

struct MeasureRecord;
struct pq_context;
struct QvvrReport;
struct SoeRecord;
struct FluctuationRecord;
class CStatAggregator;

class CommunicationManager {
 public:
  virtual ~CommunicationManager() = default;

  // Real-time part of the data image from one measurement record: `record` is the shared
  // measurement record, `channelResults` the calculation library's first measurement point
  // (its voltage channel results L1 to L3) of the same cycle, `frequency` the record's
  // frequency in Hz. Notifies the plug-in with change code 0.
  virtual void PushRealData2Comm(const MeasureRecord* record, const pq_context* channelResults,
                                 float frequency) = 0;

  // Statistics blocks of the data image: `payload` points at the statistics job's bytes after
  // its mask (the interval's 16-byte SYSTEMTIME, then the four group records of 1786 floats);
  // `aggregate` at four vectors of 312 floats back to back (maximum, mean, minimum, maximum).
  // Notifies the plug-in with change code 1.
  virtual void PushStatisticsData2Comm(const void* payload, const float* aggregate) = 0;

  // Queues an event for the station: power up (25) and power down (26) always, wiring changes
  // (23) only update the wiring state, other types only while event reports are enabled.
  virtual void PushEvent(const SoeRecord* record) = 0;

  // Queues a voltage-event report; a begin report (0) sets the voltage-event flags and arms the
  // suppression of the next alarm events of types 5, 6 and 21, an end report (1) clears the
  // real-time and interval flags. Notifies the plug-in with change code 16.
  virtual void PushQvvrReport(const QvvrReport* report) = 0;

  // Recording state: state 1 starts a recording with `eventNumber` on an idle image, state 0
  // ends a running one. 1 when the state changed (and the plug-in was notified with change
  // code 11), 0 when nothing was written.
  virtual int32_t PushRecordState(int32_t eventNumber, int32_t state) = 0;

  // Hands the flicker and fluctuation record to the plug-in; the data image is not touched.
  virtual void PushFluctuation(const FluctuationRecord* record) = 0;

  // Writes identity string `index` (narrow text) into the data image, when one exists.
  virtual void SetIdentityString(int32_t index, const std::string& text) = 0;

  // Event reports enabled = flag (with 0 only power-up, power-down and wiring events reach the
  // image); 1.
  virtual int32_t EnableEventReports(int32_t flag) = 0;

  // Non-zero: the real-time, statistics and interval voltage-event flags set; 0: the real-time
  // and interval flags cleared (the statistics flag stays). 1.
  virtual int32_t SetVoltageEventState(int32_t flag) = 0;

  // Drops the events queued for the station, when a data image exists.
  virtual void ClearSoeQueue() = 0;

  // A finished day of interval statistics; the record is only read. Does nothing; 1.
  virtual int32_t PushIntervalStatistics(const CStatAggregator& record) = 0;
};
