#include "recording/event_data_file.h"

#include <algorithm>
#include <new>

#include <sys/stat.h>

#include "ce/text.h"
#include "ce/time.h"
#include "foundation/crc8.h"
#include "foundation/module_paths.h"
#include "recording/packed_time.h"
#include "recording/storage_folder.h"

namespace {

int64_t BytesLeft(std::FILE* file) {
  struct stat st {};
  const long position = std::ftell(file);
  if (position < 0 || fstat(fileno(file), &st) != 0) return 0;
  return std::max<int64_t>(0, st.st_size - position);
}

bool ReadU32(std::FILE* file, uint32_t* value) {
  uint8_t b[4];
  if (std::fread(b, 1, 4, file) != 4) return false;
  *value = b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
  return true;
}

// The header's n bytes behind its length, when they lie inside the file.
bool ReadHeaderText(std::FILE* file, std::u16string* text) {
  uint32_t n = 0;
  if (!ReadU32(file, &n) || n > BytesLeft(file)) return false;
  std::string bytes(n, '\0');
  if (std::fread(bytes.data(), 1, n, file) != n) return false;
  text->clear();
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto c = static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8);
    if (c == 0) break;
    text->push_back(c);
  }
  return true;
}

uint32_t* ReadBlock(std::FILE* file, uint32_t length, bool* ok) {
  *ok = length <= BytesLeft(file);
  if (!*ok || length == 0) return nullptr;
  auto* block = new (std::nothrow) uint32_t[(length + 3) / 4];
  *ok = block != nullptr && std::fread(block, 1, length, file) == length;
  if (!*ok) {
    delete[] block;
    return nullptr;
  }
  return block;
}

}  // namespace

std::string EventDataPath(const char* name) {
  std::string file;
  if (name != nullptr) {
    file = name;
  } else {
    SYSTEMTIME now{};
    ce::GetLocalTime(&now);
    char today[16];
    std::snprintf(today, sizeof today, "%4d%02d%02d", now.wYear, now.wMonth, now.wDay);
    file = today;
  }
  return GetStorageCardPath() + "export/EventData/" + file;
}

EventDataRecord::EventDataRecord() {
  const CPackedTime now;
  header.time1 = now.Value();
  header.time2 = now.Value();
}

// ---- Reader ------------------------------------------------------------------------------

CEventDataFile::~CEventDataFile() { Close(); }

void CEventDataFile::Close() {
  if (m_hFile != nullptr) std::fclose(m_hFile);
  m_hFile = nullptr;
}

int CEventDataFile::Open(const char* name) {
  Close();
  m_hFile = std::fopen(EventDataPath(name).c_str(), "rb");
  if (m_hFile == nullptr) return 0;
  if (!ReadHeaderText(m_hFile, &m_monitorName)) {
    Close();
    return 0;
  }
  m_firstRecord = std::ftell(m_hFile);
  return 1;
}

int64_t CEventDataFile::Seek(int origin, int64_t offset) {
  if (m_hFile == nullptr) return -1;
  int whence = SEEK_SET;
  if (origin == 0) {
    offset = m_firstRecord + std::max<int64_t>(offset, 0);
  } else {
    whence = origin == 1 ? SEEK_CUR : SEEK_END;
  }
  if (std::fseek(m_hFile, static_cast<long>(offset), whence) != 0) return -1;
  return Tell();
}

int64_t CEventDataFile::Tell() { return m_hFile != nullptr ? std::ftell(m_hFile) : -1; }

int CEventDataFile::CountRecords(const char* name) {
  std::FILE* file = std::fopen(EventDataPath(name).c_str(), "rb");
  if (file == nullptr) return -1;
  std::u16string header;
  int count = 0;
  EventDataHeader record{};
  if (ReadHeaderText(file, &header)) {
    while (std::fread(&record, 1, sizeof record, file) == sizeof record &&
           uint64_t{record.length1} + record.length2 <= static_cast<uint64_t>(BytesLeft(file))) {
      std::fseek(file, static_cast<long>(uint64_t{record.length1} + record.length2), SEEK_CUR);
      ++count;
    }
  }
  std::fclose(file);
  return count;
}

int CEventDataFile::ReadRecordAt(EventDataRecord* record, int index, const char* name) {
  Seek(0, 0);
  const int count = CountRecords(name);
  Seek(0, 0);
  if (index < 0 || index >= count) return kIndexOutOfRange;
  EventDataRecord scratch;
  for (int i = 0; i < index; ++i) SkipRecord(&scratch);
  return ReadRecord(record);
}

int CEventDataFile::ReadRecord(EventDataRecord* record) {
  if (m_hFile == nullptr || std::fread(&record->header, 1, sizeof record->header, m_hFile) != sizeof record->header) {
    return 0;
  }
  const int headerBytes = static_cast<int>(sizeof record->header);
  bool ok = false;
  uint32_t* block1 = ReadBlock(m_hFile, record->header.length1, &ok);
  if (!ok) return -headerBytes;
  record->block1 = block1;
  uint32_t* block2 = ReadBlock(m_hFile, record->header.length2, &ok);
  if (!ok) {
    FreeRecord(block1);
    record->block1 = nullptr;
    return -(headerBytes + static_cast<int>(record->header.length1));
  }
  record->block2 = block2;
  return headerBytes + static_cast<int>(record->header.length1 + record->header.length2);
}

int CEventDataFile::SkipRecord(EventDataRecord* record) {
  if (m_hFile == nullptr || std::fread(&record->header, 1, sizeof record->header, m_hFile) != sizeof record->header) {
    return 0;
  }
  std::fseek(m_hFile, static_cast<long>(uint64_t{record->header.length1} + record->header.length2), SEEK_CUR);
  return static_cast<int>(sizeof record->header);
}

int CEventDataFile::GetMonitorName(char* buffer, int size) {
  std::string utf8;
  if (!ce::Utf16ToUtf8(m_monitorName, &utf8) || !ce::Utf8ToGbk(utf8, buffer, kMonitorNameBytes)) buffer[0] = '\0';
  return std::min(size, 2 * static_cast<int>(m_monitorName.size()));
}

void CEventDataFile::FreeRecord(uint32_t* block) { delete[] block; }

// ---- Writer ------------------------------------------------------------------------------

CEventDataWriter::~CEventDataWriter() { Close(); }

void CEventDataWriter::SetMonitorName(const char16_t* text, int length) {
  if (text != nullptr && length >= 0 && length < 260) m_monitorName.assign(text, static_cast<size_t>(length));
}

int CEventDataWriter::EnsureFolder() {
  return ::EnsureFolder(GetStorageCardPath() + "export") && ::EnsureFolder(GetStorageCardPath() + "export/EventData")
             ? 0
             : -1;
}

int CEventDataWriter::PrepareTodayFile() {
  if (EnsureFolder() != 0) return -1;
  m_path = EventDataPath(nullptr);
  std::FILE* probe = std::fopen(m_path.c_str(), "rb");
  if (probe == nullptr) return 1;
  std::fclose(probe);
  return 0;
}

// The header is written whatever the name, an empty one as the line feed and U+0000 alone,
// since the reader always reads one.
void CEventDataWriter::WriteHeader() {
  std::u16string text = m_monitorName + u"\n";
  text.push_back(u'\0');
  const auto n = static_cast<uint32_t>(2 * text.size());
  const uint8_t length[4] = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16),
                             static_cast<uint8_t>(n >> 24)};
  std::string bytes;
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  std::fwrite(length, 1, 4, m_hFile);
  std::fwrite(bytes.data(), 1, bytes.size(), m_hFile);
}

int CEventDataWriter::OpenForAppend() {
  Close();
  const int state = PrepareTodayFile();
  if (state == 0) {
    m_hFile = std::fopen(m_path.c_str(), "ab");
  } else if (state == 1) {
    m_hFile = std::fopen(m_path.c_str(), "wbx");
    if (m_hFile != nullptr) WriteHeader();
  }
  return m_hFile != nullptr ? 1 : 0;
}

void CEventDataWriter::ComputeChecks(EventDataRecord* record) {
  EventDataHeader& h = record->header;
  h.check1 = record->block1 != nullptr ? Crc8(0, reinterpret_cast<const uint8_t*>(record->block1), h.length1) : 0;
  h.check2 = record->block2 != nullptr ? Crc8(0, reinterpret_cast<const uint8_t*>(record->block2), h.length2) : 0;
}

int CEventDataWriter::WriteRecord(EventDataRecord* record) {
  if (!OpenForAppend()) return kOpenFailed;
  // A block that is not there is stored as empty, so the lengths always match the bytes.
  if (record->block1 == nullptr) record->header.length1 = 0;
  if (record->block2 == nullptr) record->header.length2 = 0;
  ComputeChecks(record);
  size_t written = std::fwrite(&record->header, 1, sizeof record->header, m_hFile);
  if (record->block1 != nullptr) written += std::fwrite(record->block1, 1, record->header.length1, m_hFile);
  if (record->block2 != nullptr) written += std::fwrite(record->block2, 1, record->header.length2, m_hFile);
  Close();
  return static_cast<int>(written);
}

void CEventDataWriter::Close() {
  if (m_hFile != nullptr) std::fclose(m_hFile);
  m_hFile = nullptr;
}
