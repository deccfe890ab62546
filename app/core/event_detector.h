// Voltage (swell, dip, interruption) and current (surge) event detection on half-cycle r.m.s.
// values, one pass per AD block. Each detector keeps a sliding pre-trigger history, records
// the event's r.m.s. values and decimated waveform, adds a post-trigger tail and hands the
// finished event on as a ComtradeEventRecord; voltage events are also reported as a pair of
// QvvrReports with the recording state.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "ce/time.h"
#include "core/comtrade_event_record.h"
#include "records/qvvr_report.h"

class CWireConnMgr;

// What the detectors reach outside themselves.
class IEventOutput {
 public:
  virtual ~IEventOutput() = default;
  virtual void DistributeQvvrReport(const QvvrReport& report) = 0;
  // state 1 begins, 0 ends; advance the event record number after an accepted end.
  virtual int ReportRecordState(int32_t state, bool advance) = 0;
  virtual void PutComtradeEvent(ComtradeEventRecord&& record) = 0;
  virtual int IsMemoryEnough() = 0;
  virtual uint32_t GetRecordNumber() = 0;
};

struct DetectionParams {
  float nominalU = 0;  // StandVol x PtRatio
  float nominalI = 0;  // I x CtRatio
  // Thresholds as fractions of the nominal values.
  float intr = 0;
  float dip = 0;
  float swell = 0;
  float overCurrent = 0;
  int32_t pre = 4;   // pre-trigger slots
  int32_t post = 4;  // post-trigger slots
};

// One block's input: half-cycle values of each quarter, the live waveform and the UTC time
// stamps of the previous and the latest block.
inline constexpr int kLiveWaveSize = 1920;
struct DetectionBlock {
  float u[3][4] = {};
  float i[3][4] = {};
  const int16_t* liveWave = nullptr;  // kLiveWaveSize values
  SYSTEMTIME previousTime{};
  SYSTEMTIME latestTime{};
};

class CEventDetector {
 public:
  static constexpr int kHistorySlots = 324;
  static constexpr int kPreTriggerSlots = 40;
  static constexpr int kStateIdle = 1;
  static constexpr int kStateEvent = 2;
  static constexpr int kStatePostTrigger = 16;
  static constexpr int kStateFinished = 32;

  CEventDetector(IEventOutput* output, const CWireConnMgr* wiring);

  // Takes new parameters; pre and post are clamped so that every slot index stays within the
  // histories and the record. Resets both detectors.
  void SetParams(const DetectionParams& params);
  const DetectionParams& GetParams() const { return m_Params; }
  // Event reports enabled (voltage present and the communication side up).
  void SetEventReportsEnabled(bool enabled) { m_ReportsEnabled = enabled; }
  void Reset();

  // One pass over the four quarters of a block.
  void Detect(const DetectionBlock& block);

  bool IsVoltageEventActive() const { return m_Det[0].state != kStateIdle; }
  int GetState(int detector) const { return m_Det[detector].state; }
  const SYSTEMTIME& GetLatestBeginTime() const { return m_LatestBeginTime; }
  // Event r.m.s. history of a detector: kind 0 voltage, 1 current; phase 0..2.
  const std::vector<float>& GetEventRms(int detector, int kind, int phase) const {
    return m_Det[detector].rms[kind][phase];
  }
  int GetSlotTotal(int detector) const { return m_Det[detector].slotTotal; }

  // Maximum, minimum and mean of each r.m.s. history of the current detector's event, written
  // into the three slots behind its last one. 0 when there is no event to summarise.
  int SummariseCurrentEvent();

 private:
  struct Detector {
    Detector();
    int state = kStateIdle;
    int slot = 0;
    int total = 0;
    int normal = 0;
    int postCount = 0;
    // Slots passed from the event window to the middle, of which the long history keeps the
    // first kLongHistoryValues.
    int longCount = 0;
    int endCapture = 1;
    int startFlag = 0;
    int slotTotal = 0;
    SYSTEMTIME start{};
    int phase = 0;
    int kind = 0;
    // [0 voltage, 1 current][phase]
    std::array<std::array<std::vector<float>, 3>, 2> rms, preRms, longRms;
    std::array<std::array<std::vector<int16_t>, 3>, 2> wave, preWave;
  };

  bool IsPhaseMeasured(int kind, int phase) const;
  bool AnyPhase(int kind, int q, bool (*test)(float, float), float limit, int* phase) const;
  bool IsInterruption(int q);
  bool IsDip(int q);
  bool IsSwell(int q);
  bool IsVoltageAbnormal(int q) const;
  bool IsOverCurrent(int q);
  bool IsCurrentNormal(int q) const;

  void RunVoltageDetector();
  void RunCurrentDetector();
  void VoltageIdleStep(int q);
  void VoltageEventStep(int q);
  void CurrentIdleStep(int q);
  void CurrentEventStep(int q);
  int PostTriggerStep(Detector& d, int q);
  void StartEvent(Detector& d, int q);
  void NoStart(Detector& d, int q);
  void StoreOrShift(Detector& d, int q);

  void StoreSlot(int q, std::array<std::array<std::vector<float>, 3>, 2>& rms,
                 std::array<std::array<std::vector<int16_t>, 3>, 2>& wave, int slot) const;
  void StorePreTrigger(Detector& d, int q, int last) const;
  void ShiftEventWindow(Detector& d, int q, int from, int to) const;
  void StoreLongHistory(Detector& d, int slot) const;

  void SendQvvrBegin();
  void FinishVoltageEvent();
  void FinishCurrentEvent();
  bool FillRecord(const Detector& d, ComtradeEventRecord* record, bool voltageExtremes) const;

  IEventOutput* m_Output;
  const CWireConnMgr* m_Wiring;
  DetectionParams m_Params;
  bool m_ReportsEnabled = false;
  const DetectionBlock* m_Block = nullptr;
  Detector m_Det[2];
  int m_DipCountdown = 0;
  int m_DipPending = 0;
  int m_BeginAllowed = 1;
  int m_IgnoreNextDip = 1;
  SYSTEMTIME m_LatestBeginTime{};
};
