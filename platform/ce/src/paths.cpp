#include "ce/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace ce {
namespace {

std::string WithSlash(std::string dir) {
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

std::string Normalised(const std::string& dir) {
  std::string s = std::filesystem::path(dir).lexically_normal().string();
  return WithSlash(s);
}

std::string DirName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

bool SyncFolder(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

bool WriteAll(int fd, const unsigned char* p, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::string ProgramDir() {
  if (const char* env = std::getenv("KX_PROGRAM_DIR"); env && *env) return Normalised(env);
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) return "./";
  return DirName(std::string(buf, static_cast<size_t>(n)));
}

std::string DeviceDir() {
  if (const char* env = std::getenv("KX_DEVICE_DIR"); env && *env) return Normalised(env);
  return Normalised(ProgramDir() + "../device");
}

std::string StorageCardDir() { return DeviceDir() + "Storage Card/"; }

std::string RuntimeDir() {
  const std::string dir = DeviceDir() + "run/";
  std::error_code ec;
  std::filesystem::create_directories(DeviceDir(), ec);
  // Locks and ports of the device: no other account may open them. A folder that an older
  // start made may still be open to all.
  struct stat st {};
  if (::mkdir(dir.c_str(), 0700) != 0 && ::stat(dir.c_str(), &st) == 0 && (st.st_mode & 07777) != 0700 &&
      st.st_uid == ::geteuid())
    ::chmod(dir.c_str(), 0700);
  return dir;
}

std::string MapDevicePath(std::string_view cePath) {
  std::string out = DeviceDir();
  bool any = false;
  size_t i = 0;
  while (i <= cePath.size()) {
    size_t j = cePath.find_first_of("/\\", i);
    if (j == std::string_view::npos) j = cePath.size();
    std::string_view piece = cePath.substr(i, j - i);
    i = j + 1;
    if (piece.empty() || piece == ".") continue;
    if (piece == ".." || piece.find('\0') != std::string_view::npos) return {};
    if (any) out += '/';
    out.append(piece);
    any = true;
  }
  if (!cePath.empty() && (cePath.back() == '\\' || cePath.back() == '/') && any) out += '/';
  return out;
}

std::string ScopedName(std::string_view name) { return ScopedName(name, DeviceDir()); }

std::string ScopedName(std::string_view name, std::string_view deviceDir) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : Normalised(std::string(deviceDir))) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char prefix[32];
  std::snprintf(prefix, sizeof(prefix), "kx%08x_", static_cast<unsigned>(h ^ (h >> 32)));
  std::string out = prefix;
  for (char c : name) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    out += ok ? c : '_';
  }
  return out;
}

bool IsSafeName(std::string_view piece) {
  if (piece.empty() || piece == "." || piece == "..") return false;
  if (piece.find("..") != std::string_view::npos) return false;
  return piece.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

namespace {

// Creates a temporary file beside `path` with the mode a new file gets (0666 less the umask);
// returns its descriptor and name, or -1.
int CreateTemporary(const std::string& path, std::string* tmp) {
  static std::atomic<unsigned> next{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    *tmp = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(next++);
    int fd = ::open(tmp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

bool WriteFileAtomic(const std::string& path, const void* data, size_t size) {
  if (path.empty() || path.back() == '/') return false;
  std::string tmp;
  int fd = CreateTemporary(path, &tmp);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, static_cast<const unsigned char*>(data), size) && ::fsync(fd) == 0;
  // Keep the permissions an existing file had; a new one keeps the umask's.
  struct stat st {};
  if (ok && ::stat(path.c_str(), &st) == 0) ok = ::fchmod(fd, st.st_mode & 07777) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(tmp.c_str());
    return false;
  }
  return SyncFolder(DirName(path));
}

bool ReadFile(const std::string& path, std::vector<unsigned char>* out) {
  if (!out) return false;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::vector<unsigned char> data;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return false;
  }
  if (st.st_size > 0) data.reserve(static_cast<size_t>(st.st_size));
  unsigned char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof(buf));
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    data.insert(data.end(), buf, buf + n);
  }
  ::close(fd);
  out->swap(data);
  return true;
}

}  // namespace ce
