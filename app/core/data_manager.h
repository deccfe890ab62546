// CDataManager: the spine of the measuring side. It stages every AD block for the DSP, fills
// the calculation window, completes each measurement record with Calvex, keeps the statistics
// ring, evaluates voltage presence, frequency limits and alarms, detects voltage and current
// events and records them, and reacts to parameter changes. Seven threads of its own (record,
// DSP execute, DSP receive, statistics, alarm, COMTRADE writer, SOE writer) and the sampler's
// send thread, which calls OnSampleBlock.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <vector>

#include "core/ad_sampler.h"
#include "core/alarm_evaluator.h"
#include "core/calc_window.h"
#include "ce/sync.h"
#include "ce/thread.h"
#include "ce/time.h"
#include "core/comtrade_event_writer.h"
#include "core/detection_params.h"
#include "core/dsp_param_resend.h"
#include "core/event_detector.h"
#include "core/frequency_limits.h"
#include "foundation/lock.h"
#include "foundation/message_hub.h"
#include "recording/statistics_data.h"
#include "recording/statistics_write.h"
#include "records/measure_record.h"
#include "core/soe_queue.h"
#include "core/stat_ring.h"
#include "core/voltage_presence.h"
#include "foundation/wire_conn_mgr.h"
#include "core/working_block.h"

class CCallbackBase;
class CDataEventSink;
class CDisplayNotify;
struct IoStateRecord;

inline constexpr int kStagingChannels = 8;
inline constexpr int kStagingBytes = kStagingChannels * kAdBlockSamples * 2 + 4;  // 16,388

// What the data center hands to Init; everything pointed to stays alive until Release returns.
struct DataManagerStart {
  uint8_t systemId[8] = {};
  uint8_t* staging = nullptr;  // kStagingBytes: 8 channels of 1024 int16, then the counter word
  ce::Event* displayEvent = nullptr;
  CLock* stagingLock = nullptr;
  MeasureRecord* dspReply = nullptr;
  MeasureRecord* sharedRecord = nullptr;
  // Held while a new record is copied into sharedRecord; readers on other threads copy it out
  // under the same lock. None: the record is published without one.
  CLock* recordLock = nullptr;
};

class CDataManager : public CMessageListener,
                     private IEventOutput,
                     private IPresenceActions,
                     private ISoeQueue,
                     private IWiringDsp {
 public:
  static constexpr int kWindowSamples = CCalcWindow::kRawSamples;  // per channel
  static constexpr int kBlocksPerRecord = 25;
  // Longest wait of the sample path for a consumer that has not taken the previous block.
  static constexpr uint32_t kPaceWaitMs = 1000;

  explicit CDataManager(CDisplayNotify* display);
  ~CDataManager() override;
  CDataManager(const CDataManager&) = delete;
  CDataManager& operator=(const CDataManager&) = delete;

  static CDataManager* GetInstance();
  // Handler of the window messages posted to the main window (0xA06 after a COMTRADE write,
  // 0x954 after the first DSP version).
  using PostMessageFn = void (*)(uint32_t message);
  static void SetMainWindow(PostMessageFn post);
  static PostMessageFn MainWindowPost();

  // Starts the DSP, the sampler (without sampling), the threads and the recording set-up.
  // 0 after a fatal failure (logged); the caller ends the process with exit code 1.
  int Init(const DataManagerStart& start);
  uint32_t* GetDataBlock() { return &m_BlockCounter; }
  void SetEventSink(CDataEventSink* sink);
  void SetCommunicationStarted() { m_CommunicationStarted = 1; }
  int StartSampling();
  // Stops sampling and every thread, writes what is still queued. 1.
  int Release();

  // Message hub operations: the detection parameters.
  void OnValueChanged(int32_t id, float value) override;
  void OnMessage(int32_t id, int32_t param) override;

  // The sampler's consumer: one AD block (time stamp converted to UTC in place). 1.
  int OnSampleBlock(void* block);
  // Digital-input listener: recording triggers 1000-1003. 1.
  int OnDigitalInput(void* record);

  // The recorder's channel scale factors from the transformer ratios.
  void SetRecorderScales(float ptRatio, float ctRatio, float ptN, float ctN);
  // Recording triggers from the configuration store (also after the recording settings change).
  int LoadRecordTriggers();

  // ISoeQueue: any thread.
  void PutSoeEvent(const SoeRecord& record) override { m_SoeQueue.Put(record); }
  void SignalSoeEvent() override { m_SoeQueue.Signal(); }

  // Live waveform for the waveform screen, read without a lock.
  const int16_t* GetLiveWave() const { return m_LiveWave.data(); }
  bool IsVoltagePresent() const { return m_Presence.IsPresent(); }

 private:
  // Start-up steps.
  int Setup();
  int StartDsp();
  int CreateSampler();
  void SubscribeMessages();
  void UnsubscribeMessages();
  int LoadDetectionParameters();
  void CopyDeviceIcd();
  int SetupRecording();
  int StartThreads();
  void ResetFrequencyEvents();
  void CheckFrequencyLimits(float frequency);

  // Threads.
  void RecordDataProc();
  void DspExecuteProc();
  void DspReceiveProc();
  void StatisticsProc();
  void PQAlarmProc();

  // Sample path.
  bool WaitForConsumers();
  void CopyWindows(uint32_t count, const AdSampleBlock& block);
  void ComputeHalfCycleRms();
  // Receive side.
  struct CalcContext;
  void OnMeasureRecord(CalcContext& calc);
  void ProcessMeasurement();
  void PutStatisticsJob(const MeasureRecord& record);
  void RunStatisticsJob();
  // Statistics thread: the daily statistics file and the PQDIF writer for one finished interval.
  struct StatJob;
  void WriteIntervalStatistics(StatJob& job);
  void SetupPqdifWriter(int32_t st);
  // At release, once the statistics thread ended: the jobs left, then the PQDIF export of
  // every finished interval the writer holds.
  void FinishStatistics();
  void DetectEvents();
  void ApplyWorkingParameters();
  void ResetAlarmsAndLamps() override;

  // IEventOutput
  void DistributeQvvrReport(const QvvrReport& report) override;
  int ReportRecordState(int32_t state, bool advance) override;
  void PutComtradeEvent(ComtradeEventRecord&& record) override;
  int IsMemoryEnough() override;
  uint32_t GetRecordNumber() override;
  // IPresenceActions
  void SetVoltageEventState(int32_t state) override;
  void EnableEventReports(int32_t enable) override;
  // IWiringDsp: the wiring manager's port to the DSP link.
  int SetWiring(uint32_t code) override;
  const char* GetErrorText() const override;

  void DistributeEvent(const SoeRecord& record);
  void StopThread(ce::Thread& thread, const char* name, uint32_t timeoutMs);

  std::atomic<int> m_Running{1};
  uint8_t m_SystemId[8] = {};
  DataManagerStart m_Start;
  CDisplayNotify* m_Display;
  std::atomic<CDataEventSink*> m_EventSink{nullptr};
  std::atomic<int> m_CommunicationStarted{0};
  CWireConnMgr* m_Wiring;
  CDspLink* m_Link;
  CDspParamResend m_ParamResend;

  // Events: DSP execute, DSP receive, alarm, record; statistics semaphore.
  ce::Event m_ExecEvent{false, false};
  ce::Event m_RecvEvent{false, false};
  ce::Event m_AlarmEvent{false, false};
  ce::Event m_RecordEvent{false, false};
  ce::Semaphore m_StatSemaphore{0, 65535};
  // Set when a consumer of the sample path has taken what it needs of the latest block.
  ce::Event m_PaceEvent{false, false};
  ce::Thread m_RecordThread, m_ExecThread, m_RecvThread, m_StatThread, m_AlarmThread;

  // Sampler and staging.
  CAdSamplerHandle m_Sampler;
  std::unique_ptr<CCallbackBase> m_BlockConsumer;
  std::list<std::unique_ptr<CCallbackBase>> m_InputListeners;
  uint32_t m_BlockCounter = 0;
  SYSTEMTIME m_BlockTimes[2] = {};      // previous, latest (UTC)
  std::atomic<int> m_StagedPending{0};  // a staged block not yet taken by DspExecuteProc
  // Calculation window: the last CCalcWindow::kBlocks blocks of a record, under the sample lock
  // with the block count.
  CLock m_SampleLock;
  int m_BlockCount = 0;
  std::vector<int16_t> m_VoltWindow, m_CurWindow;
  // Working block, live waveform and half-cycle values (send thread), handed to detection.
  CWorkingBlock m_WorkingBlock;
  std::array<int16_t, kLiveWaveSize> m_LiveWave{};
  std::atomic<double> m_HalfCycleVoltScale{0}, m_HalfCycleCurScale{0};
  CLock m_DetectLock;  // the detection hand-over below
  DetectionBlock m_NextDetect;
  std::array<int16_t, kLiveWaveSize> m_DetectWave{};
  std::atomic<int> m_DetectPending{0};
  std::atomic<bool> m_VoltageEventActive{false};      // published by the detection thread
  std::atomic<float> m_HzUpLimit{0}, m_HzLoLimit{0};  // working limits for the receive thread

  // Parameters, presence, events.
  CDetectionParamSet m_Params;
  int m_SettleCount = 10;
  SYSTEMTIME m_DetectionTime{};
  CLock m_DetectionTimeLock;
  CEventDetector m_Detector;
  CVoltagePresence m_Presence;
  CLock m_FrequencyLock;  // receive thread checks, detection thread resets
  CFrequencyLimits m_Frequency;
  CSoeQueue m_SoeQueue;
  CComtradeEventWriter m_ComtradeWriter;
  CAlarmEvaluator m_Alarm;

  // Statistics.
  CStatRingBuffer m_StatRing;
  // The measurement records of one statistics interval with its last closed flicker values.
  struct IntervalSamples {
    std::unique_ptr<StatisTicsData> samples;
    int32_t count = 0;
    bool hasPst = false, hasPlt = false;
    float pst[3] = {}, plt[3] = {};
  };
  IntervalSamples m_Interval;  // receive thread; handed over with the interval's last job
  struct StatJob {             // ready mask and the record's statistics block
    uint32_t mask = 0;
    float block[mr::kStatBlockWords];
    IntervalSamples interval;  // with bit 0 of the mask
  };
  // Statistics thread (and Release after it ended): PQDIF files of the intervals.
  CStatisticsWrite m_PqdifWriter;
  int32_t m_PqdifSt = 0;  // the ST the writer was set up with
  CLock m_JobLock;
  std::deque<std::unique_ptr<StatJob>> m_StatJobs;
  // The alarm thread's copy of the latest record with voltage present.
  CLock m_AlarmRecordLock;
  std::unique_ptr<MeasureRecord> m_AlarmRecord = std::make_unique<MeasureRecord>();
};
