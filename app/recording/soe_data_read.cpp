// SOEDATA: the reading side of the daily SOE files, as the event list reads them.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/mman.h>
#include <sys/stat.h>

#include "foundation/module_paths.h"
#include "foundation/system_helpers.h"
#include "recording/soe_data.h"

int SOEDATA::Open(const std::string& fileName) {
  Close();
  m_fileName = fileName;
  const std::string name = fileName.empty() ? TodayFileName() : fileName;
  const std::string path = GetStorageCardPath() + "export/SOE/" + name;
  m_hFile = std::fopen(path.c_str(), "rb");
  if (m_hFile == nullptr) {
    char line[600];
    std::snprintf(line, sizeof line,
                  fileName.empty() ? "DataHelper Open default File %s Failed! ErrorCode %d\r\n"
                                   : "DataHelper Open File %s Failed! ErrorCode:%d\r\n",
                  path.c_str(), errno);
    TraceError(line);
    return 0;
  }
  ReadBasicInfo();
  return 1;
}

int SOEDATA::ReadBasicInfo() {
  const int64_t header = HeaderEnd();
  if (header < 0 || std::fseek(m_hFile, static_cast<long>(header), SEEK_SET) != 0) {
    TraceError("SOEDATA::ReadBasicInfo Error!\n");
    return -1;
  }
  return static_cast<int>(header);
}

int64_t SOEDATA::FileSize() {
  struct stat st {};
  if (m_hFile == nullptr || fstat(fileno(m_hFile), &st) != 0) return -1;
  return st.st_size;
}

int64_t SOEDATA::HeaderEnd() {
  uint8_t n[4];
  if (m_hFile == nullptr || std::fseek(m_hFile, 0, SEEK_SET) != 0 || std::fread(n, 1, 4, m_hFile) != 4) return -1;
  const int64_t end = 4 + static_cast<int64_t>(n[0] | n[1] << 8 | n[2] << 16 | static_cast<uint32_t>(n[3]) << 24);
  return end <= FileSize() ? end : -1;
}

int SOEDATA::GetRecordCount(const std::string& fileName) {
  if (!Open(fileName)) return 0;
  const int64_t header = HeaderEnd();
  const int64_t size = FileSize();
  if (header < 0 || size < header) return 0;
  return static_cast<int>((size - header) / kRecordSize);
}

const uint8_t* SOEDATA::MapFrom(int64_t offset) {
  Unmap();
  const int64_t size = FileSize();
  if (offset < 0 || size <= offset) return nullptr;
  const int64_t base = offset / m_granularity * m_granularity;
  m_viewSize = static_cast<size_t>(size - base);
  void* view = mmap(nullptr, m_viewSize, PROT_READ, MAP_SHARED, fileno(m_hFile), base);
  if (view == MAP_FAILED) {
    m_viewSize = 0;
    return nullptr;
  }
  m_pView = view;
  return static_cast<const uint8_t*>(view) + (offset - base);
}

void SOEDATA::Unmap() {
  if (m_pView != nullptr) munmap(m_pView, m_viewSize);
  m_pView = nullptr;
  m_viewSize = 0;
  m_pRecords = nullptr;
}

int SOEDATA::ReadLast(const std::string& fileName, int n, SoeRecord* destination) {
  m_recordCount = GetRecordCount(fileName);
  const int take = std::clamp(n, 0, static_cast<int>(m_recordCount));
  // Whole records counted from the header, so a torn tail never shifts them.
  const int64_t header = HeaderEnd();
  const uint8_t* first = take > 0 ? MapFrom(header + int64_t{kRecordSize} * (m_recordCount - take)) : nullptr;
  if (first == nullptr) {
    Close();
    return 0;
  }
  std::memcpy(destination, first, static_cast<size_t>(take) * kRecordSize);
  Close();
  return m_recordCount - m_cursor;
}

const uint8_t* SOEDATA::MapRecords(const std::string& fileName) {
  m_recordCount = GetRecordCount(fileName);
  m_pRecords = m_recordCount > 0 ? MapFrom(HeaderEnd()) : nullptr;
  return m_pRecords;
}

int SOEDATA::ReadAll(const std::string& fileName, SoeRecord* destination) {
  const uint8_t* records = MapRecords(fileName);
  const int count = records != nullptr ? m_recordCount : 0;
  if (count > 0) std::memcpy(destination, records, static_cast<size_t>(count) * kRecordSize);
  Close();
  return count;
}

int SOEDATA::ReadFirst(const std::string& fileName, SoeRecord* destination) {
  m_cursor = 0;
  if (MapRecords(fileName) == nullptr) {
    Close();
    return -1;
  }
  return ReadNext(destination);
}

int SOEDATA::ReadNext(SoeRecord* destination) {
  if (m_pRecords == nullptr || m_cursor >= m_recordCount) return -1;
  std::memcpy(destination, m_pRecords + static_cast<size_t>(m_cursor) * kRecordSize, kRecordSize);
  ++m_cursor;
  return kRecordSize;
}
