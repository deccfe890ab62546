// The event (SOE) record queue of the data manager: producers in time-critical threads only
// queue a record and signal; a writer thread of its own appends the queued records to the
// daily SOE file under the SOE files' named lock.
#pragma once
#include <atomic>
#include <deque>
#include <functional>

#include "ce/sync.h"
#include "ce/thread.h"
#include "foundation/lock.h"
#include "records/soe_record.h"

class CStorageDevice;

class CSoeQueue {
 public:
  // Called under the queue lock for every record accepted (the waveform recorder's trigger).
  using QueuedHook = std::function<void(const SoeRecord&)>;

  CSoeQueue(CStorageDevice* storage, QueuedHook onQueued);
  ~CSoeQueue();
  CSoeQueue(const CSoeQueue&) = delete;
  CSoeQueue& operator=(const CSoeQueue&) = delete;

  // Any thread. With memory low the record is dropped (and logged).
  void Put(const SoeRecord& record);
  // Wakes the writer; producers call it after Put.
  void Signal() { m_Event.Set(); }

  // Starts the writer thread; 0 when it cannot be created.
  int Start();
  // Ends the writer once it has written every record queued before the call.
  void Stop();

 private:
  void WriterProc();
  // One batch: everything queued at the swap. 0 when nothing was queued.
  int WriteQueued();

  CStorageDevice* m_Storage;
  QueuedHook m_OnQueued;
  CLock m_Lock;  // guards the incoming deque and the swap
  std::deque<SoeRecord> m_Incoming;
  std::deque<SoeRecord> m_Working;  // writer thread only
  ce::Event m_Event{false, false};
  std::atomic<int> m_Running{0};
  ce::Thread m_Thread;
};
