#include "core/soe_queue.h"

#include <unistd.h>

#include <string>
#include <utility>

#include "ce/debug.h"
#include "foundation/guid_lock_mgr.h"
#include "recording/soe_data.h"
#include "foundation/storage_device.h"
#include "foundation/system_helpers.h"

CSoeQueue::CSoeQueue(CStorageDevice* storage, QueuedHook onQueued)
    : m_Storage(storage), m_OnQueued(std::move(onQueued)) {}

CSoeQueue::~CSoeQueue() { Stop(); }

void CSoeQueue::Put(const SoeRecord& record) {
  CAutoLock guard(&m_Lock);
  if (!m_Storage->IsMemoryEnough(1)) {
    WriteSysLog("no enough memory, discard soe data", 1);
    return;
  }
  if (m_OnQueued) m_OnQueued(record);
  m_Incoming.push_back(record);
}

int CSoeQueue::Start() {
  m_Running = 1;
  if (!m_Thread.Start([this] { WriterProc(); }, "SaveSoeDataProc")) {
    m_Running = 0;
    return 0;
  }
  return 1;
}

void CSoeQueue::Stop() {
  if (!m_Thread.Running()) return;
  m_Running = 0;
  m_Event.Set();
  m_Thread.Join();
}

void CSoeQueue::WriterProc() {
  ce::DebugOutput("SaveSoeDataProc TID:" + std::to_string(gettid()) + "\r\n");
  while (true) {
    if (m_Event.Wait() != ce::WaitResult::Signaled) break;
    if (!m_Running) {
      // Shutdown: nothing queued is dropped.
      while (WriteQueued()) {
      }
      break;
    }
    WriteQueued();
  }
}

int CSoeQueue::WriteQueued() {
  {
    CAutoLock guard(&m_Lock);
    if (m_Incoming.empty()) return 0;
    std::swap(m_Incoming, m_Working);
  }
  CGuidLockMgr* locks = CGuidLockMgr::GetInstance();
  locks->LockSoeFiles();
  {
    SOEDATA file;
    for (const SoeRecord& record : m_Working) file.Write({}, &record);
  }
  m_Working.clear();
  locks->UnlockSoeFiles();
  return 1;
}
