#include "ComtradeFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace orvex {
namespace {

class CFd {
 public:
  explicit CFd(int fd) : m_Fd(fd) {}
  ~CFd() {
    if (m_Fd >= 0) close(m_Fd);
  }
  CFd(const CFd&) = delete;
  CFd& operator=(const CFd&) = delete;
  int Get() const { return m_Fd; }
  bool Close() {
    const int fd = m_Fd;
    m_Fd = -1;
    return close(fd) == 0;
  }

 private:
  int m_Fd;
};

// Writes everything, retrying short writes; returns the bytes written.
size_t WriteAll(int fd, const uint8_t* data, size_t count) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = write(fd, data + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool WriteTextFile(const std::string& path, const std::string& bytes) {
  const std::string temp = path + ".tmp";
  CFd fd(open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (fd.Get() < 0) return false;
  const bool written = WriteAll(fd.Get(), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) == bytes.size() &&
                       fsync(fd.Get()) == 0;
  if (!fd.Close() || !written || rename(temp.c_str(), path.c_str()) != 0) {
    unlink(temp.c_str());
    return false;
  }
  CFd dir(open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.Get() >= 0) fsync(dir.Get());
  return true;
}

bool ReadTextFile(const std::string& path, size_t maxBytes, std::string* bytes) {
  CFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.Get() < 0) return false;
  std::string text;
  char chunk[65536];
  for (;;) {
    const ssize_t n = read(fd.Get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    if (text.size() + static_cast<size_t>(n) > maxBytes) return false;
    text.append(chunk, static_cast<size_t>(n));
  }
  const size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  *bytes = std::move(text);
  return true;
}

int32_t WriteDatFile(const std::string& path, bool create, const uint8_t* data, int32_t count) {
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (create ? O_TRUNC : O_APPEND);
  CFd fd(open(path.c_str(), flags, 0644));
  if (fd.Get() < 0) return 0;
  const size_t done = count > 0 ? WriteAll(fd.Get(), data, static_cast<size_t>(count)) : 0;
  if (!fd.Close()) return 0;
  return static_cast<int32_t>(done);
}

int32_t ReadDatFile(const std::string& path, uint8_t* data, int32_t count, int64_t offset) {
  CFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.Get() < 0) return 0;
  int32_t done = 0;
  while (done < count) {
    const ssize_t n = pread(fd.Get(), data + done, static_cast<size_t>(count - done), offset + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<int32_t>(n);
  }
  return done;
}

}  // namespace orvex
