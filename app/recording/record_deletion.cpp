#include "recording/record_deletion.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <initializer_list>

#include "ce/time.h"
#include "foundation/module_paths.h"
#include "foundation/system_helpers.h"
#include "recording/record_cleanup.h"
#include "recording/record_files.h"

namespace {

constexpr time_t kSecondsPerDay = 86400;
constexpr size_t kDailyNameLength = 12;  // YYYYMMDD.ext
constexpr size_t kStampLength = 19;      // YYYYMMDD_HHMMSS_mmm
constexpr ce::FileTime kUnixEpochFileTime = 116444736000000000ULL;

std::atomic<WarningBoxPort> g_WarningBox{nullptr};

void ShowWarningBox(const std::string& text) {
  if (WarningBoxPort port = g_WarningBox.load()) port(text);
  else TraceError(text);
}

time_t NowSeconds() { return static_cast<time_t>((ce::NowFileTime() - kUnixEpochFileTime) / 10000000); }

std::string ExportFolder(const char* name) { return GetStorageCardPath() + "export/" + name + "/"; }

bool IsDailyFile(const std::string& name, const std::string& extension) {
  return Utf16Length(name) == kDailyNameLength && name.size() >= 4 &&
         AsciiLower(name.substr(name.size() - 4)) == extension;
}

// Decimal digits text[pos, pos + count); false for anything else.
bool ReadNumber(const std::string& text, size_t pos, size_t count, int* value) {
  if (pos + count > text.size()) return false;
  int v = 0;
  for (size_t i = pos; i < pos + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
  }
  *value = v;
  return true;
}

int MakeLocalTime(int year, int month, int day, int hour, int minute, int second, time_t* out) {
  if (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59)
    return 0;
  std::tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  fields.tm_isdst = -1;
  const time_t t = std::mktime(&fields);
  if (t == static_cast<time_t>(-1)) return 0;
  *out = t;
  return 1;
}

int FirstThatDeletes(std::initializer_list<int (*)()> steps) {
  for (int (*step)() : steps)
    if (step()) return 1;
  return 0;
}

}  // namespace

void SetWarningBoxPort(WarningBoxPort port) { g_WarningBox.store(port); }

int GetFileCreationTime(const std::string& path, time_t* time) {
  struct statx st {};
  if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_MTIME, &st) != 0) return 0;
  *time = (st.stx_mask & STATX_BTIME) ? st.stx_btime.tv_sec : st.stx_mtime.tv_sec;
  return 1;
}

int DelteBefore31daysSoeFile(const std::string& folder, const std::string& extension) {
  return DeleteDailyFilesCreatedBefore(folder, extension, NowSeconds() - 31 * kSecondsPerDay);
}

int DeleteDailyFilesCreatedBefore(const std::string& folder, const std::string& extension, time_t limit) {
  FolderEntries entries;
  if (!ListFolderEntries(folder, &entries)) {
    TraceError("DelteBefore31daysSoeFile can not list files\r\n");
    return 0;
  }
  for (const std::string& name : entries.files) {
    if (!IsDailyFile(name, extension)) continue;
    const std::string path = JoinPath(folder, name);
    time_t created = 0;
    if (GetFileCreationTime(path, &created) && created < limit) DeleteRecordFile(path);
  }
  return 1;
}

int FreeSpaceByKind(int kind) {
  static constexpr int (*kPasses[])() = {DeleteOldestSoeFirst, DeleteOldestStatisticsFirst, DeleteOldestComtradeFirst};
  if (kind < 1 || kind > 3) return 0;
  while (kPasses[kind - 1]() && !CheckDiskFreeSpace()) {
  }
  return 0;
}

int DeleteOldestSoeFirst() {
  return FirstThatDeletes({DeleteOldestSoeFile, DeleteOldestStatisticsFile, DeleteOldestComtradeRecord});
}

int DeleteOldestStatisticsFirst() {
  return FirstThatDeletes({DeleteOldestStatisticsFile, DeleteOldestSoeFile, DeleteOldestComtradeRecord});
}

int DeleteOldestComtradeFirst() {
  return FirstThatDeletes({DeleteOldestComtradeRecord, DeleteOldestStatisticsFile, DeleteOldestSoeFile});
}

int DeleteOldestSoeFile() { return DeleteOldestDailyFile(ExportFolder("SOE"), ".soe"); }

int DeleteOldestStatisticsFile() { return DeleteOldestDailyFile(ExportFolder("Statistics"), ".pqs"); }

int DeleteOldestDailyFile(const std::string& folder, const std::string& extension) {
  FolderEntries entries;
  if (!ListFolderEntries(folder, &entries)) {
    TraceError("DelteBefore31daysSoeFile can not list files\r\n");
    return 0;
  }
  const std::string* oldest = nullptr;
  for (const std::string& name : entries.files) {
    if (!IsDailyFile(name, extension)) continue;
    if (!oldest || name.compare(0, name.size() - 4, *oldest, 0, oldest->size() - 4) < 0) oldest = &name;
  }
  // The file itself is deleted, whatever the case of its extension.
  return oldest ? DeleteRecordFile(JoinPath(folder, *oldest)) : 0;
}

int DeleteOldestComtradeRecord() {
  const time_t now = NowSeconds();
  const std::string root = ExportFolder("COMTRADE");
  FolderEntries days;
  if (!ListFolderEntries(root, &days)) {
    TraceError("DelteBefore31days Comtrade File can not list files\r\n");
    return 0;
  }
  time_t oldest = now;
  const std::string* day = nullptr;
  for (const std::string& name : days.folders) {
    time_t t = 0;
    if (ParseDayFolderName(name, &t) && t < oldest) {
      oldest = t;
      day = &name;
    }
  }
  if (!day) return 0;

  const std::string folder = root + *day + "/";
  FolderEntries entries;
  ListFolderEntries(folder, &entries);
  std::vector<const std::string*> configs;
  for (const std::string& name : entries.files)
    if (name.size() > 4 && AsciiLower(name.substr(name.size() - 4)) == ".cfg") configs.push_back(&name);
  if (configs.empty()) return RemoveEmptyFolder(folder);

  oldest = now;
  const std::string* chosen = nullptr;
  for (const std::string* name : configs) {
    time_t t = 0;
    if (ParseComtradeFileTime(*name, &t) && t < oldest) {
      oldest = t;
      chosen = name;
    }
  }
  if (!chosen) return 0;
  const std::string base = chosen->substr(0, chosen->size() - 4);
  return DeleteEventFiles(folder, entries.files, base, {".cfg", ".dat", ".inf", ".hdr"}) > 0 ? 1 : 0;
}

int ParseComtradeFileTime(const std::string& name, time_t* time) {
  const std::string stem = name.substr(0, name.find('.'));
  if (Utf16Length(name) < 20 || std::count(name.begin(), name.end(), '_') < 5 || stem.size() < kStampLength) {
    ShowWarningBox("comtrade文件名不符合规范，请检查！");
    return 0;
  }
  const std::string stamp = stem.substr(stem.size() - kStampLength);
  int year, month, day, hour, minute, second;
  if (!ReadNumber(stamp, 0, 4, &year) || !ReadNumber(stamp, 4, 2, &month) || !ReadNumber(stamp, 6, 2, &day) ||
      !ReadNumber(stamp, 9, 2, &hour) || !ReadNumber(stamp, 11, 2, &minute) || !ReadNumber(stamp, 13, 2, &second))
    return 0;
  return MakeLocalTime(year, month, day, hour, minute, second, time);
}

int ParseDayFolderName(const std::string& name, time_t* time) {
  int year, month, day;
  if (name.size() != 8 || !ReadNumber(name, 0, 4, &year) || !ReadNumber(name, 4, 2, &month) ||
      !ReadNumber(name, 6, 2, &day))
    return 0;
  return MakeLocalTime(year, month, day, 0, 0, 0, time);
}
