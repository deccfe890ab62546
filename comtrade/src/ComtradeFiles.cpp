#include "ComtradeFiles.h"

#include <ce/paths.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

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

}  // namespace

bool WriteTextFile(const std::string& path, const std::string& bytes) {
  return ce::WriteFileAtomic(path, bytes.data(), bytes.size());
}

bool ReadTextFile(const std::string& path, size_t maxBytes, std::string* bytes) {
  struct stat st {};
  std::vector<unsigned char> data;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > maxBytes ||
      !ce::ReadFile(path, &data) || data.size() > maxBytes) {
    return false;
  }
  bytes->assign(data.begin(), std::find(data.begin(), data.end(), '\0'));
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
