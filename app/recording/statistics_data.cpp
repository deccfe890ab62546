#include "recording/statistics_data.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cstdlib>
#include <cstring>

#include "foundation/module_paths.h"
#include "foundation/system_helpers.h"
#include "foundation/wire_conn_mgr.h"
#include "recording/card_listing.h"
#include "recording/record_cleanup.h"
#include "recording/storage_folder.h"

// Records are stored as the in-memory record, which is the file's little-endian layout.
static_assert(std::endian::native == std::endian::little);

namespace {

void TracePath(const char* format, const std::string& path) {
  std::string line(path.size() + std::strlen(format) + 1, '\0');
  const int n = std::snprintf(line.data(), line.size(), format, path.c_str());
  line.resize(n > 0 ? static_cast<size_t>(n) : 0);
  TraceError(line);
}

std::string StatisticsFolder() { return GetStorageCardPath() + "export/Statistics/"; }

// The name of the named day's file; today's when the name is empty.
std::string DayFileName(const std::string& name) { return (name.empty() ? DataHelper::TodayName() : name) + ".pqs"; }

std::string DayFilePath(const std::string& name) { return StatisticsFolder() + DayFileName(name); }

// The day file to read: the card ignores case, so "20240601.PQS" is the file of "20240601".
std::string ReadDayFilePath(const std::string& name) {
  const std::string folder = StatisticsFolder();
  const std::string file = DayFileName(name);
  if (access((folder + file).c_str(), F_OK) == 0) return folder + file;
  const std::string listed = FindCardFile(folder, file);
  return folder + (listed.empty() ? file : listed);
}

uint32_t LoadU32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
         (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

void StoreU32(uint32_t value, uint8_t* bytes) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The decimal number in `count` characters of `name` from `first`; 0 when they are missing.
uint16_t NameNumber(const std::string& name, size_t first, size_t count) {
  if (name.size() < first + count) return 0;
  return static_cast<uint16_t>(std::strtoul(name.substr(first, count).c_str(), nullptr, 10));
}

}  // namespace

std::string DataHelper::TodayName() {
  SYSTEMTIME now{};
  ce::GetLocalTime(&now);
  return DayName(now);
}

std::string DataHelper::DayName(const SYSTEMTIME& day) {
  char name[16];
  std::snprintf(name, sizeof name, "%4d%02d%02d", day.wYear, day.wMonth, day.wDay);
  return name;
}

DataHelper::DataHelper() : m_header(kHeaderText) {}

DataHelper::~DataHelper() { CloseFile(); }

void DataHelper::CloseFile() {
  if (m_hFile != nullptr) std::fclose(m_hFile);
  m_hFile = nullptr;
}

int DataHelper::Open() {
  const bool today = m_fileName.empty();
  const std::string path = ReadDayFilePath(m_fileName);
  CloseFile();
  m_hFile = std::fopen(path.c_str(), "rb");
  if (m_hFile == nullptr) {
    TracePath(today ? "DataHelper Open default File %s Failed!\n" : "DataHelper Open File %s Failed!\n", path);
    return 0;
  }
  if (!ReadBasicInfo()) {
    TracePath("DataHelper: bad header in %s\n", path);
    CloseFile();
    return 0;
  }
  return 1;
}

// A header length that is odd or runs past the end of the file is refused.
int DataHelper::ReadBasicInfo() {
  uint8_t length[4];
  if (std::fread(length, 1, 4, m_hFile) != 4) return 0;
  const uint32_t bytes = LoadU32(length);
  struct stat info {};
  if (fstat(fileno(m_hFile), &info) != 0 || bytes % 2 != 0 || bytes > static_cast<uint64_t>(info.st_size) - 4) {
    return 0;
  }
  std::vector<uint8_t> text(bytes);
  if (std::fread(text.data(), 1, bytes, m_hFile) != bytes) return 0;
  m_header.clear();
  for (uint32_t i = 0; i < bytes; i += 2) {
    m_header.push_back(static_cast<char16_t>(text[i] | (text[i + 1] << 8)));
  }
  return 1;
}

int DataHelper::WriteBasicInfo() {
  if (m_header.empty()) m_header = kHeaderText;
  std::vector<uint8_t> bytes(4 + 2 * m_header.size());
  StoreU32(static_cast<uint32_t>(2 * m_header.size()), bytes.data());
  for (size_t i = 0; i < m_header.size(); ++i) {
    bytes[4 + 2 * i] = static_cast<uint8_t>(m_header[i] & 0xFF);
    bytes[5 + 2 * i] = static_cast<uint8_t>(m_header[i] >> 8);
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), m_hFile) != bytes.size()) {
    TraceError("DataHelper : WriteBasicInfo error!\n");
    return -1;
  }
  return static_cast<int>(bytes.size());
}

int DataHelper::OpenForAppend(const std::string& path) {
  m_hFile = std::fopen(path.c_str(), "r+b");
  if (m_hFile != nullptr && std::fseek(m_hFile, 0, SEEK_END) == 0) return 1;
  CloseFile();
  m_hFile = std::fopen(path.c_str(), "w+bx");
  if (m_hFile == nullptr) {
    TraceError("DataHelper: Craete New File Error!\n");
    return 0;
  }
  WriteBasicInfo();
  return 1;
}

int DataHelper::createPathandfile() {
  if (!CheckDiskFreeSpace()) StartRecordCleanup();
  CloseFile();
  const std::string root = GetStorageCardPath();
  for (const std::string& folder : {root + "export", root + "export/Statistics"}) {
    if (!EnsureFolder(folder)) {
      TracePath("path:%s  Create Failed!\n", folder);
      return 0;
    }
  }
  m_fileName = DayFilePath(m_fileName);
  return OpenForAppend(m_fileName);
}

StatisTicsData::StatisTicsData(int accumulate) {
  if (accumulate == 1) {
    for (auto& series : m_series) series.reserve(kSeriesReserve);
  }
}

StatisTicsData::~StatisTicsData() { Unmap(); }

void StatisTicsData::Unmap() {
  if (m_pView != nullptr) munmap(const_cast<uint8_t*>(m_pView), m_viewSize);
  if (m_mapFile >= 0) close(m_mapFile);
  m_pView = nullptr;
  m_viewSize = 0;
  m_mapFile = -1;
}

int StatisTicsData::Open(const std::string& name) {
  m_fileName = name;
  return DataHelper::Open();
}

void StatisTicsData::Close() {
  m_fileName.clear();
  CloseFile();
}

int StatisTicsData::GetRecordCount() {
  if (m_hFile == nullptr) return -1;
  const long position = std::ftell(m_hFile);
  if (position < 0 || std::fseek(m_hFile, 0, SEEK_END) != 0) return -1;
  const long end = std::ftell(m_hFile);
  if (end < 0 || std::fseek(m_hFile, position, SEEK_SET) != 0) return -1;
  return static_cast<int>((end - position) / kRecordSize);
}

int StatisTicsData::ReadFirst(const std::string& name, SYSTEMTIME* time, CStatisticsRecord* record) {
  Close();
  if (!Open(name)) {
    TraceError("StatisticsData Read File error!\n");
    return -1;
  }
  return Read(time, record);
}

int StatisTicsData::ReadAt(const std::string& name, int n, SYSTEMTIME* time, CStatisticsRecord* record) {
  Close();
  if (!Open(name)) {
    TraceError("StatisticsData Read File error!\n");
    return -1;
  }
  if (n < 0 || n >= GetRecordCount()) {
    TraceError("StatisTicsData::Read n is too large!\n");
    return -1;
  }
  if (std::fseek(m_hFile, static_cast<long>(n) * kRecordSize, SEEK_CUR) != 0) {
    TraceError("StatisTicsData::Read SetFilePointer Error\n");
    return -1;
  }
  return Read(time, record);
}

int StatisTicsData::Read(SYSTEMTIME* time, CStatisticsRecord* record) {
  if (m_hFile == nullptr) return -1;
  uint8_t bytes[kRecordSize];
  if (std::fread(bytes, 1, kRecordSize, m_hFile) != static_cast<size_t>(kRecordSize)) {
    TraceError("StatisTicsData::Read  error!\n");
    return -1;
  }
  std::memcpy(record, bytes + 4, kValueSize);
  if (m_fileName.empty()) {
    ce::GetLocalTime(time);
  } else {
    time->wYear = NameNumber(m_fileName, 0, 4);
    time->wMonth = NameNumber(m_fileName, 4, 2);
    time->wDay = NameNumber(m_fileName, 6, 2);
  }
  CPackedTime(LoadU32(bytes)).ApplyTimeOfDay(time);
  return kRecordSize;
}

int StatisTicsData::ReadNBytes(const std::string& name, int offset, int count, SYSTEMTIME* time, void* destination) {
  Close();
  Unmap();
  if (!Open(name)) {
    TraceError("StatisticsData ReadNBytes Open File error!\n");
    return -1;
  }
  m_recordCount = GetRecordCount();
  m_cursor = 0;
  const std::string path = ReadDayFilePath(name);
  m_mapFile = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info {};
  if (m_mapFile < 0 || fstat(m_mapFile, &info) != 0 || info.st_size <= 0) {
    TracePath("StatisticsData ReadNBytes cannot map %s\n", path);
    Unmap();
    return -1;
  }
  void* view = mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, m_mapFile, 0);
  if (view == MAP_FAILED) {
    TracePath("StatisticsData ReadNBytes cannot map %s\n", path);
    Unmap();
    return -1;
  }
  m_pView = static_cast<const uint8_t*>(view);
  m_viewSize = static_cast<size_t>(info.st_size);
  return ReadNextNBytes(offset, count, time, destination);
}

int StatisTicsData::ReadNextNBytes(int offset, int count, SYSTEMTIME* time, void* destination) {
  if (offset < 0 || count < 0 || offset + count > kValueSize) {
    TraceError("StatisTicsData::ReadNextNBytes Read more contents\r\n");
    return -1;
  }
  if (m_pView == nullptr || m_cursor >= m_recordCount) return -1;
  const size_t start = 4 + 2 * m_header.size() + static_cast<size_t>(kRecordSize) * m_cursor;
  if (start + kRecordSize > m_viewSize) return -1;
  CPackedTime(LoadU32(m_pView + start)).ApplyTimeOfDay(time);
  std::memcpy(destination, m_pView + start + 4 + offset, static_cast<size_t>(count));
  ++m_cursor;
  return count;
}

int StatisTicsData::Write(const SYSTEMTIME& time) {
  if (!createPathandfile()) {
    TraceError("StatisTicsData:Write data createPathandfile function error!\n");
    Close();
    return -1;
  }
  m_record.voltMode = CWireConnMgr::GetInstance()->GetVoltMode();
  uint8_t bytes[kRecordSize];
  CPackedTime stamp(0);
  stamp.Set(time);
  StoreU32(stamp.Value(), bytes);
  std::memcpy(bytes + 4, &m_record, kValueSize);
  const bool written =
      std::fwrite(bytes, 1, kRecordSize, m_hFile) == static_cast<size_t>(kRecordSize) && std::fflush(m_hFile) == 0;
  Close();
  if (!written) {
    TraceError("StatisTicsData Write Data error!\n");
    return -1;
  }
  return kRecordSize;
}
