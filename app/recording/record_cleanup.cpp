#include "recording/record_cleanup.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "foundation/guid_lock_mgr.h"
#include "foundation/module_paths.h"
#include "foundation/system_helpers.h"
#include "recording/record_files.h"
#include "recording/soe_data.h"

namespace {

// Folder kinds of GetFolderKind.
constexpr int kWaveRecordFolder = 0;
constexpr int kSoeFolder = 1;
constexpr int kStatisticsFolder = 3;

std::atomic<DiskFreeSpaceQuery> g_DiskFreeSpaceQuery{nullptr};
std::atomic<bool> g_SpaceLow{false};

std::string_view LastComponent(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view ParentOf(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

// The entry name up to its first '.': the day of a record (YYYYMMDD).
std::string_view DayOf(std::string_view path) {
  const std::string_view name = LastComponent(path);
  return name.substr(0, name.find('.'));
}

bool IsDay(std::string_view day) {
  return day.size() == 8 && std::all_of(day.begin(), day.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Takes the records of the days being written out of `records` (in clean-up order): those of the
// newest day on the card and of today, which a clock set back makes older than the newest.
void KeepDaysBeingWritten(std::vector<std::string>* records) {
  const auto newest =
      std::find_if(records->rbegin(), records->rend(), [](const std::string& r) { return IsDay(DayOf(r)); });
  const std::string newestDay(newest == records->rend() ? std::string_view() : DayOf(*newest));
  const std::string today(DayOf(SOEDATA::TodayFileName()));
  std::erase_if(*records, [&](const std::string& r) {
    const std::string_view day = DayOf(r);
    return IsDay(day) && (day == newestDay || day == today);
  });
}

// The space of the storage card; false when it cannot be measured.
bool QueryCard(ce::DiskSpace* space) { return QueryDiskFreeSpace(GetStorageCardPath(), space); }

// Free space is low below kMinRecordFreeSpace, or below a quarter of a card smaller than four
// times that, which could never have kMinRecordFreeSpace free and would lose every record to
// the clean-up. A card that reports no size keeps kMinRecordFreeSpace.
bool SpaceIsLow(const ce::DiskSpace& space) {
  const uint64_t needed =
      space.totalBytes == 0 ? kMinRecordFreeSpace : std::min(kMinRecordFreeSpace, space.totalBytes / 4);
  return space.freeBytesAvailable < needed;
}

}  // namespace

bool QueryDiskFreeSpace(const std::string& path, ce::DiskSpace* space) {
  DiskFreeSpaceQuery query = g_DiskFreeSpaceQuery.load();
  return (query ? query : ce::GetDiskFreeSpace)(path, space);
}

int CheckDiskFreeSpace() {
  ce::DiskSpace space;
  errno = 0;
  if (!QueryCard(&space)) {
    TraceError("Can not GetDisk Free Space! Error Code : " + std::to_string(errno) + "\r\n");
    return 0;
  }
  if (SpaceIsLow(space)) {
    // Said once while space stays low: the writers test before every record.
    if (!g_SpaceLow.exchange(true)) TraceError("Low Disk Space\r\n");
    return 0;
  }
  g_SpaceLow = false;
  return 1;
}

void SetDiskFreeSpaceQuery(DiskFreeSpaceQuery query) { g_DiskFreeSpaceQuery.store(query); }

int IsDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

void StartRecordCleanup() { CRecordCleaner::GetInstance()->Start(); }

int StopRecordCleanup(uint32_t timeoutMs) { return CRecordCleaner::GetInstance()->Stop(timeoutMs); }

int GetFolderKind(std::string_view name) {
  static constexpr std::array<const char*, 4> kKinds = {"waverecord", "soe", "comtrade", "statistics"};
  const std::string lower = AsciiLower(std::string(name));
  for (size_t kind = 0; kind < kKinds.size(); ++kind)
    if (lower == kKinds[kind]) return static_cast<int>(kind);
  return -1;
}

bool CompareCleanupEntries(const std::string& a, const std::string& b) {
  const std::string_view dayA = DayOf(a), dayB = DayOf(b);
  if (dayA != dayB) return dayA < dayB;
  const int kindA = GetFolderKind(LastComponent(ParentOf(a))), kindB = GetFolderKind(LastComponent(ParentOf(b)));
  if (kindA != kindB) return kindA < kindB;
  const std::string_view nameA = LastComponent(a), nameB = LastComponent(b);
  return nameA != nameB ? nameA < nameB : a < b;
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
  ListFolderEntries(exportDir, &top);  // its files (the copy of device.icd) are no records and stay

  std::vector<std::string> records;
  const auto add = [&records](const std::string& folder, const std::vector<std::string>& names) {
    for (const std::string& name : names) records.push_back(folder + "/" + name);
  };
  for (const std::string& name : top.folders) {
    const int kind = GetFolderKind(name);
    if (kind != kWaveRecordFolder && kind != kSoeFolder && kind != kStatisticsFolder) continue;  // COMTRADE, others
    const std::string folder = exportDir + "/" + name;
    FolderEntries entries;
    if (!ListFolderEntries(folder, &entries)) continue;
    // SOE: the daily files, its stray subfolders pruned. Statistics: the daily .pqs files and the
    // PQDIF day folders. WaveRecord: the day folders; nothing writes files there.
    if (kind == kSoeFolder) PruneSoeSubfolders(folder, entries.folders);
    else add(folder, entries.folders);
    if (kind == kWaveRecordFolder) DeleteFiles(folder, entries.files);
    else add(folder, entries.files);
  }
  std::stable_sort(records.begin(), records.end(), CompareCleanupEntries);
  KeepDaysBeingWritten(&records);
  DeleteOldest(exportDir, records);
}

void CRecordCleaner::DeleteOldest(const std::string& exportDir, const std::vector<std::string>& records) {
  ce::DiskSpace space;
  int deleted = 0;
  std::string first, last;
  for (const std::string& record : records) {
    // A card that cannot be measured is not emptied on a guess.
    if (StopRequested() || !QueryCard(&space) || !SpaceIsLow(space)) break;
    if (!DeleteRecord(record)) continue;
    last = record.substr(exportDir.size() + 1);
    if (deleted++ == 0) first = last;
  }
  if (deleted == 0) return;
  QueryCard(&space);
  std::string what = first;
  if (deleted > 1) what += " to " + last;
  WriteSysLog("Record clean-up: deleted " + std::to_string(deleted) + " (" + what + "), " +
                  std::to_string(space.freeBytesAvailable) + " bytes free",
              1);
}

int CRecordCleaner::DeleteRecord(const std::string& path) {
  if (IsRealFolder(path)) return DeleteFolderTree(path, &m_Stop);
  if (GetFolderKind(LastComponent(ParentOf(path))) != kSoeFolder) return DeleteRecordFile(path);
  // The SOE writer appends under the SOE file lock, and an open file deleted here would take the
  // rest of its batch with it.
  CGuidLockMgr* locks = CGuidLockMgr::GetInstance();
  locks->LockSoeFiles();
  const int done = DeleteRecordFile(path);
  locks->UnlockSoeFiles();
  return done;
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
