#include "foundation/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

CLogFile::CLogFile(const std::string& path, uint32_t bufferSize, Mode mode)
    : m_Buffer(bufferSize), m_Path(path), m_Mode(mode) {}

CLogFile::~CLogFile() { Close(); }

int CLogFile::Open() {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  if (m_File >= 0) return 0;
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_DSYNC;
  flags |= m_Mode == Mode::Append ? O_APPEND : O_TRUNC;
  m_File = ::open(m_Path.c_str(), flags, 0644);
  if (m_File < 0) return -1;
  ::lseek(m_File, 0, SEEK_END);
  return 0;
}

int CLogFile::Close() {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  if (m_File >= 0) {
    Flush();
    ::close(m_File);
    m_File = -1;
  }
  return 0;
}

void CLogFile::CutIfTooLarge() {
  if (m_File < 0 || m_Mode == Mode::Append) return;
  struct stat st {};
  if (::fstat(m_File, &st) == 0 && static_cast<uint64_t>(st.st_size) > kSizeCut) {
    ::lseek(m_File, 0, SEEK_SET);
    [[maybe_unused]] int r = ::ftruncate(m_File, 0);
  }
}

void CLogFile::WriteToFile(const void* data, size_t size) {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  if (m_File < 0) return;
  const char* p = static_cast<const char*>(data);
  while (size > 0) {  // errors of the write itself are not reported
    ssize_t n = ::write(m_File, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    size -= static_cast<size_t>(n);
  }
}

int CLogFile::Flush() {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  if (m_Fill > 0) {
    CutIfTooLarge();
    WriteToFile(m_Buffer.data(), m_Fill);
  }
  if (m_File >= 0) ::fdatasync(m_File);
  m_Fill = 0;
  return 0;
}

int CLogFile::Write(const void* data, uint32_t size) {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  if (m_File < 0 && Open() == -1) return -1;
  const uint32_t capacity = static_cast<uint32_t>(m_Buffer.size());
  if (size < capacity && m_Fill + size < capacity) {
    std::memcpy(m_Buffer.data() + m_Fill, data, size);
    m_Fill += size;
    return 0;
  }
  CutIfTooLarge();
  if (size < capacity) Flush();
  WriteToFile(data, size);
  return 0;
}

int CLogFile::SetBufferSize(uint32_t size) {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  Flush();
  if (size != m_Buffer.size()) m_Buffer.assign(size, 0);
  return 0;
}
