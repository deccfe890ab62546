#include "recording/record_cleanup.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "foundation/guid_lock_mgr.h"
#include "foundation/module_paths.h"
#include "foundation/system_helpers.h"
#include "recording/record_files.h"

namespace {

std::atomic<DiskFreeSpaceQuery> g_DiskFreeSpaceQuery{nullptr};

std::string LastComponent(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool QueryDiskFreeSpace(const std::string& path, ce::DiskSpace* space) {
  DiskFreeSpaceQuery query = g_DiskFreeSpaceQuery.load();
  return (query ? query : ce::GetDiskFreeSpace)(path, space);
}

int CheckDiskFreeSpace() {
  ce::DiskSpace space;
  errno = 0;
  if (!QueryDiskFreeSpace(GetStorageCardPath(), &space)) {
    TraceError("Can not GetDisk Free Space! Error Code : " + std::to_string(errno) + "\r\n");
    return 0;
  }
  if (space.freeBytesAvailable < kMinRecordFreeSpace) {
    TraceError("Low Disk Space\r\n");
    return 0;
  }
  return 1;
}

void SetDiskFreeSpaceQuery(DiskFreeSpaceQuery query) { g_DiskFreeSpaceQuery.store(query); }

int IsDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

void StartRecordCleanup() { CRecordCleaner::GetInstance()->Start(); }

int StopRecordCleanup(uint32_t timeoutMs) { return CRecordCleaner::GetInstance()->Stop(timeoutMs); }

int GetFolderKind(const std::string& name) {
  static constexpr std::array<const char*, 4> kKinds = {"waverecord", "soe", "comtrade", "statistics"};
  const std::string lower = AsciiLower(name);
  for (size_t kind = 0; kind < kKinds.size(); ++kind)
    if (lower == kKinds[kind]) return static_cast<int>(kind);
  return -1;
}

bool CompareCleanupEntries(const std::string& a, const std::string& b) {
  const size_t slashA = a.rfind('/');
  const size_t slashB = b.rfind('/');
  if (slashA == std::string::npos || slashB == std::string::npos) return a < b;
  const std::string nameA = a.substr(slashA + 1);
  const std::string nameB = b.substr(slashB + 1);
  const size_t n = std::min(nameA.size(), nameB.size());
  const int order = nameA.compare(0, n, nameB, 0, n);
  if (order != 0) return order < 0;
  return GetFolderKind(LastComponent(a.substr(0, slashA))) < GetFolderKind(LastComponent(b.substr(0, slashB)));
}

CRecordCleaner::~CRecordCleaner() {
  m_Stop = true;
  m_hThread.Join();
}

CRecordCleaner* CRecordCleaner::GetInstance() {
  static CRecordCleaner* const instance = new CRecordCleaner;  // lives to the process end
  return instance;
}

void CRecordCleaner::Start() {
  CAutoLock lock(this);
  if (m_Stop || m_isRunning) return;
  m_hThread.Join();  // the last pass has ended; only its return is left
  m_isRunning = 1;   // before the worker exists, so its end cannot be overwritten
  if (!m_hThread.Start([this] { CleanProc(); }, "RecordCleaner")) m_isRunning = 0;
}

int CRecordCleaner::Stop(uint32_t timeoutMs) {
  m_Stop = true;
  return Wait(timeoutMs);
}

int CRecordCleaner::Wait(uint32_t timeoutMs) {
  CAutoLock lock(this);
  return m_hThread.Join(timeoutMs) ? 1 : 0;
}

void CRecordCleaner::CleanProc() {
  Clean();
  m_isRunning = 0;
}

void CRecordCleaner::Clean() {
  const std::string exportDir = GetStorageCardPath() + "export";
  if (!IsRealFolder(exportDir)) return;
  FolderEntries top;
  ListFolderEntries(exportDir, &top);
  DeleteFiles(exportDir, top.files);

  std::vector<std::string> candidates;
  for (const std::string& name : top.folders) {
    const int kind = GetFolderKind(name);
    if (kind != 0 && kind != 1 && kind != 3) continue;  // COMTRADE and any other folder stay
    const std::string folder = exportDir + "/" + name;
    FolderEntries entries;
    if (!ListFolderEntries(folder, &entries)) continue;
    if (kind == 1) {
      PruneSoeSubfolders(folder, entries.folders);
      for (const std::string& file : entries.files) candidates.push_back(folder + "/" + file);
    } else {
      DeleteFiles(folder, entries.files);
      for (const std::string& day : entries.folders) candidates.push_back(folder + "/" + day);
    }
  }
  if (candidates.empty() || StopRequested()) return;

  // Entries that are not ordered either way count as one: the first one listed stays.
  const std::string* oldest = &candidates.front();
  for (const std::string& candidate : candidates)
    if (CompareCleanupEntries(candidate, *oldest)) oldest = &candidate;
  if (IsRealFolder(*oldest)) {
    DeleteFolderTree(*oldest, &m_Stop);
    return;
  }
  // Only SOE daily files are file records. Their writer appends under the SOE file lock, and an
  // open file deleted here would take the rest of its batch with it.
  CGuidLockMgr* locks = CGuidLockMgr::GetInstance();
  locks->LockSoeFiles();
  DeleteRecordFile(*oldest);
  locks->UnlockSoeFiles();
}

void CRecordCleaner::DeleteFiles(const std::string& folder, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    if (StopRequested()) return;
    DeleteRecordFile(folder + "/" + name);
  }
}

void CRecordCleaner::PruneSoeSubfolders(const std::string& folder, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    if (StopRequested()) return;
    if (GetFolderKind(name) < 0) DeleteFolderTree(folder + "/" + name, &m_Stop);
  }
}
