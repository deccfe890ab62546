// Free space on the storage card and the record clean-up worker. Every record writer runs
// CheckDiskFreeSpace before it writes and, when it returns 0, StartRecordCleanup; the write goes
// on either way. A pass deletes the stray files of export/, export/Statistics/ and
// export/WaveRecord/, the stray subfolders of export/SOE/, and then the oldest record: an SOE
// daily file or a day folder of export/Statistics/ or export/WaveRecord/.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "ce/system.h"
#include "ce/thread.h"
#include "foundation/lock.h"

inline constexpr uint64_t kMinRecordFreeSpace = 209715200;  // 200 MiB

// 1 when at least kMinRecordFreeSpace bytes are free to the caller on the storage card; 0 when
// space is low or cannot be measured.
int CheckDiskFreeSpace();

// The free-space query; replaceable so tests can stand in for the card. nullptr restores the
// file-system query.
using DiskFreeSpaceQuery = bool (*)(const std::string& path, ce::DiskSpace* space);
void SetDiskFreeSpaceQuery(DiskFreeSpaceQuery query);
// The space of the file system holding `path` through the query in force; false on failure.
bool QueryDiskFreeSpace(const std::string& path, ce::DiskSpace* space);

// 1 when `path` exists and is a folder.
int IsDirectory(const std::string& path);

// Starts a clean-up pass of the process-wide cleaner unless one runs; returns at once.
void StartRecordCleanup();
// At process end: asks a running pass to stop and waits up to `timeoutMs`; 1 when no pass runs
// any more. The process-wide cleaner is never destroyed, so a pass that outlives the wait cannot
// reach freed memory.
int StopRecordCleanup(uint32_t timeoutMs = 100);

// Folder kinds of the clean-up order, the name compared without regard to case:
// WaveRecord 0, SOE 1, COMTRADE 2, Statistics 3, any other -1.
int GetFolderKind(const std::string& name);
// Clean-up order of two full paths: true when `a` goes first. Entry names are compared over the
// shorter length; when one begins the other, the smaller folder kind of the parents goes first.
bool CompareCleanupEntries(const std::string& a, const std::string& b);

class CRecordCleaner : public CLock {
 public:
  CRecordCleaner() = default;
  virtual ~CRecordCleaner();  // stops and joins a running pass
  CRecordCleaner(const CRecordCleaner&) = delete;
  CRecordCleaner& operator=(const CRecordCleaner&) = delete;

  static CRecordCleaner* GetInstance();

  // Starts one pass in a worker thread unless one runs.
  void Start();
  // Asks the pass to stop between deletions and waits up to `timeoutMs` for the worker;
  // 1 when it has ended.
  int Stop(uint32_t timeoutMs);
  // Waits up to `timeoutMs` for a running pass to end; 1 when none runs.
  int Wait(uint32_t timeoutMs);
  int IsRunning() const { return m_isRunning.load(); }

 protected:
  // One pass over the storage card's export folder.
  virtual void Clean();
  bool StopRequested() const { return m_Stop.load(); }

 private:
  void CleanProc();
  void DeleteFiles(const std::string& folder, const std::vector<std::string>& names);
  void PruneSoeSubfolders(const std::string& folder, const std::vector<std::string>& names);

  std::atomic<int> m_isRunning{0};
  std::atomic<bool> m_Stop{false};
  ce::Thread m_hThread;
};
