// Free space on the storage card and the record clean-up worker. Every record writer runs
// CheckDiskFreeSpace before it writes and, when it returns 0, StartRecordCleanup; the write goes
// on either way. A pass deletes the stray files of export/WaveRecord/ and the stray subfolders of
// export/SOE/, and then the records, oldest first, until space is no longer low: the daily files
// of export/SOE/ and export/Statistics/ (.soe, .pqs) and the day folders of export/Statistics/
// (PQDIF) and export/WaveRecord/. The records of the newest day on the card and of today, the
// days being written, stay, as do the files directly in export/ (the copy of device.icd the
// station reads) and every other folder. A pass that deleted records says so in the system log, once.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ce/system.h"
#include "ce/thread.h"
#include "foundation/lock.h"

inline constexpr uint64_t kMinRecordFreeSpace = 209715200;  // 200 MiB

// 1 when at least kMinRecordFreeSpace bytes are free to the caller on the storage card, or on a
// card smaller than four times that a quarter of its size; 0 when space is low or cannot be
// measured. A card that reports no size needs kMinRecordFreeSpace. Low space is traced once until
// space is back.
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
int GetFolderKind(std::string_view name);
// Clean-up order of two full paths: true when `a` goes first. Records go by day, the entry name
// up to its first '.' (YYYYMMDD), then by the folder kind of their parents, then by name: the
// oldest day first, and of one day the WaveRecord folder, the SOE file, the PQDIF folder, the
// .pqs file.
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
  // Deletes `records` (full paths in clean-up order) from the first while space is low.
  void DeleteOldest(const std::string& exportDir, const std::vector<std::string>& records);
  // Deletes one record, a day folder or a daily file; 1 when it is gone.
  int DeleteRecord(const std::string& path);
  void DeleteFiles(const std::string& folder, const std::vector<std::string>& names);
  void PruneSoeSubfolders(const std::string& folder, const std::vector<std::string>& names);

  std::atomic<int> m_isRunning{0};
  std::atomic<bool> m_Stop{false};
  ce::Thread m_hThread;
};
