#include "recording/record_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>

#include "ce/text.h"
#include "foundation/system_helpers.h"

namespace {

// One report per path; the set is bounded so a card full of locked files cannot grow it forever.
void ReportDeleteFailure(const std::string& path, int error) {
  static std::mutex mutex;
  static std::set<std::string> reported;
  constexpr size_t kMaxReported = 1024;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (reported.size() >= kMaxReported || !reported.insert(path).second) return;
  }
  WriteSysLog("Record clean-up cannot delete " + path + ": " + std::strerror(error), 0);
}

}  // namespace

int ListFolderEntries(const std::string& folder, FolderEntries* out) {
  out->folders.clear();
  out->files.clear();
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();  // so O_NOFOLLOW sees a link
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return 0;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return 0;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    (IsRealFolder(JoinPath(folder, name)) ? out->folders : out->files).push_back(name);
  }
  ::closedir(dir);
  std::sort(out->folders.begin(), out->folders.end());
  std::sort(out->files.begin(), out->files.end());
  return 1;
}

int IsRealFolder(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

int DeleteRecordFile(const std::string& path) {
  if (::unlink(path.c_str()) == 0) return 1;
  if (errno != ENOENT) ReportDeleteFailure(path, errno);
  return 0;
}

int RemoveEmptyFolder(const std::string& path) { return ::rmdir(path.c_str()) == 0 ? 1 : 0; }

int DeleteFolderTree(const std::string& folder, const std::atomic<bool>* stop) {
  FolderEntries entries;
  if (!ListFolderEntries(folder, &entries)) return 0;
  auto stopped = [stop] { return stop && stop->load(); };
  for (const std::string& name : entries.folders) {
    if (stopped()) return 0;
    DeleteFolderTree(JoinPath(folder, name), stop);
  }
  for (const std::string& name : entries.files) {
    if (stopped()) return 0;
    DeleteRecordFile(JoinPath(folder, name));
  }
  if (::rmdir(folder.c_str()) == 0) return 1;
  ReportDeleteFailure(folder, errno);
  return 0;
}

size_t Utf16Length(const std::string& name) {
  std::u16string units;
  return ce::Utf8ToUtf16(name, &units) ? units.size() : name.size();
}

std::string AsciiLower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

int DeleteEventFiles(const std::string& folder, const std::vector<std::string>& files, const std::string& base,
                     const std::vector<std::string>& extensions) {
  int deleted = 0;
  for (const std::string& file : files) {
    if (file.size() <= base.size() || file.compare(0, base.size(), base) != 0) continue;
    const std::string extension = AsciiLower(file.substr(base.size()));
    if (std::find(extensions.begin(), extensions.end(), extension) != extensions.end())
      deleted += DeleteRecordFile(JoinPath(folder, file));
  }
  return deleted;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}
