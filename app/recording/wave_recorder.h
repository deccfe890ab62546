// The waveform recorder: records the eight input channels for a set time into one COMTRADE
// set. Started by the operator, the station or a trigger (an enabled SOE event type begins, an
// enabled digital-input change); every sample block of a recording is calibrated, reduced to
// 6400 samples per second and queued; a writer thread of its own writes the queue to the
// storage card in chunks of 25 blocks, so the sample hand-off thread never waits on the card.
// Posts MSGID_WAVEREC_STATE with 2 when a recording starts and 3 when it ends.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "ce/sync.h"
#include "ce/thread.h"
#include "recording/comtrade_wave_writer.h"
#include "recording/wave_calib_table.h"
#include "recording/wave_sample_block.h"
#include "recording/wave_trigger_list.h"
#include "records/soe_record.h"

struct AdSampleBlock;
class CWaveBlockRing;

// What the recorder reaches outside recording and storage; the owner sets them before the
// first recording. A missing port is skipped.
struct WaveRecorderPorts {
  // The current event record number, not advanced (names a new set).
  std::function<uint32_t()> getRecordNumber;
  // Takes the current event record number and advances the stored one.
  std::function<uint32_t()> nextRecordNumber;
  // Reports the end of a recording, with its record number, to the protocol channels.
  std::function<void(uint32_t recordNumber)> recordEnded;
};

class CWaveRecorder {
 public:
  enum State { kNotInitialised = 0, kReady = 1, kRecording = 2, kFinished = 3 };
  // Recording lengths in 20-ms steps: 60 s (operator, triggers) and 3 s (station).
  static constexpr int kTriggerLength = 3000;
  static constexpr int kRemoteLength = 150;

  static CWaveRecorder& GetInstance();

  CWaveRecorder();
  ~CWaveRecorder();  // releases
  CWaveRecorder(const CWaveRecorder&) = delete;
  CWaveRecorder& operator=(const CWaveRecorder&) = delete;

  // Before anything else: tables, queue, writer thread, the IED and LD names. 0 when it ran
  // before (without a Release since) or when one of them cannot be made.
  int Init(const WAVECALIBPARAM& param);
  void SetPorts(WaveRecorderPorts ports);
  // Header settings and channel factors; they take effect with the next set opened (a set
  // open now keeps the factors its samples were written with).
  void SetComtradeInfo(const CComtradeChannelScale& info);
  void SetTrigger(const WaveTrigger& item);

  // Starts a recording of length / 2 blocks (length in 20-ms steps) unless one runs or the
  // recorder is not initialised or released.
  void StartRecord(int length);
  // Every sample block of the acquisition core, recording or not.
  void PutSamples(const AdSampleBlock& block);
  // Ends the running recording; its set is closed in the writer thread after its last block.
  void FinishRecord();
  // A begin record of an enabled event type starts a 60-s recording.
  void OnSoeEvent(const SoeRecord& record);
  // An enabled event id (digital inputs 1000-1003) starts a 60-s recording.
  void OnTriggerEvent(int32_t eventId);
  int GetState() const { return m_State.load(); }
  // The clean stop: a running recording ends as FinishRecord ends it, the writer thread writes
  // every queued block and saves the set (given kDrainMs), then it stops and the queue is
  // freed. What it could not write in time is dropped (logged); an open set then keeps what its
  // last flush saved. The recorder is then as before Init.
  void Release();
  static constexpr int kDrainMs = 20000;

 private:
  // The end of a recording in the queue: its set closes after the block numbered `blockEnd`.
  struct FinishMark {
    uint64_t blockEnd = 0;
    uint32_t recordNumber = 0;
    uint32_t dropped = 0;
  };

  int StartWriter();
  void StopWriter();
  void WriteProc();
  void WritePending();
  void WriteChunk(int count, uint32_t recordNumber);
  void CloseSet(const FinishMark& mark);
  // Under m_Lock: marks the end and takes the record number; 0 when nothing records.
  int FinishLocked(uint32_t* recordNumber);
  void ReportFinished(uint32_t recordNumber);

  // Serialises the state changes and the queue's producer side.
  std::mutex m_Lock;
  std::unique_ptr<CWaveBlockRing> m_pRing;
  std::unique_ptr<WaveSampleBlock> m_pBlock;
  std::atomic<int> m_State{kNotInitialised};
  bool m_Releasing = false;
  int m_BlockCount = 0;
  int m_BlockTotal = 0;
  uint64_t m_BlocksPut = 0;  // blocks queued since Init
  uint32_t m_Dropped = 0;    // blocks of this recording the full queue refused
  std::deque<FinishMark> m_Marks;
  std::condition_variable m_MarksDone;  // the writer closed the last set marked to end
  uint64_t m_BlocksTaken = 0;           // writer thread only
  WaveRecorderPorts m_Ports;
  std::unique_ptr<CComtradeChannelScale> m_pPendingInfo;  // for the writer thread's next set
  std::unique_ptr<ce::Semaphore> m_hSemaphore;
  std::unique_ptr<ce::Event> m_hExitEvent;
  ce::Thread m_hThread;
  CComtradeWaveWriter m_Writer;
  CWaveTriggerList m_Triggers;
  CWaveCalibTable m_Calib;
};
