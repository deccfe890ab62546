#include "recording/soe_data.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include <unistd.h>

#include "ce/time.h"
#include "foundation/module_paths.h"
#include "foundation/system_helpers.h"
#include "recording/record_cleanup.h"
#include "recording/storage_folder.h"

namespace {

std::mutex g_ListenersLock;
// Created before the program starts and never destroyed, so late writers still find it.
std::vector<SoeWriteListener>& Listeners() {
  static auto* listeners = new std::vector<SoeWriteListener>;
  return *listeners;
}

void TraceWithCode(const char* format, int code) {
  char line[160];
  std::snprintf(line, sizeof line, format, code);
  TraceError(line);
}

}  // namespace

int AddSoeWriteListener(SoeWriteListener listener) {
  std::lock_guard<std::mutex> guard(g_ListenersLock);
  auto& list = Listeners();
  if (std::find(list.begin(), list.end(), listener) != list.end()) return 0;
  list.push_back(listener);
  return 1;
}

int RemoveSoeWriteListener(SoeWriteListener listener) {
  std::lock_guard<std::mutex> guard(g_ListenersLock);
  auto& list = Listeners();
  auto it = std::find(list.begin(), list.end(), listener);
  if (it == list.end()) return 0;
  list.erase(it);
  return 1;
}

SOEDATA::SOEDATA() : m_granularity(static_cast<uint32_t>(sysconf(_SC_PAGESIZE))) {}

SOEDATA::~SOEDATA() { Close(); }

void SOEDATA::Close() {
  Unmap();
  if (m_hFile != nullptr) std::fclose(m_hFile);
  m_hFile = nullptr;
}

std::string SOEDATA::TodayFileName() {
  SYSTEMTIME now{};
  ce::GetLocalTime(&now);
  char name[32];
  std::snprintf(name, sizeof name, "%4d%02d%02d.soe", now.wYear, now.wMonth, now.wDay);
  return name;
}

int SOEDATA::WriteBasicInfo() {
  const uint32_t n = static_cast<uint32_t>(m_monitorName.size());
  uint8_t header[4] = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16),
                       static_cast<uint8_t>(n >> 24)};
  std::string text;
  for (char16_t c : m_monitorName) {
    text.push_back(static_cast<char>(c & 0xFF));
    text.push_back(static_cast<char>(c >> 8));
  }
  if (std::fwrite(header, 1, 4, m_hFile) != 4 || std::fwrite(text.data(), 1, n, m_hFile) != n) {
    TraceError("SOEDATA::WriteBasicInfo Error!\n");
    return -1;
  }
  return static_cast<int>(4 + n);
}

int SOEDATA::OpenForAppend() {
  if (m_fileName.empty()) m_fileName = TodayFileName();
  const std::string root = GetStorageCardPath();
  const std::string path = root + "export/SOE/" + m_fileName;
  m_hFile = std::fopen(path.c_str(), "r+b");
  if (m_hFile != nullptr) {
    // A power loss during an append leaves part of a record: cut it so records stay aligned.
    const int64_t header = HeaderEnd();
    const int64_t size = FileSize();
    if (header >= 0 && size > header && (size - header) % kRecordSize != 0) {
      std::fflush(m_hFile);
      if (ftruncate(fileno(m_hFile), header + (size - header) / kRecordSize * kRecordSize) != 0) {
        TraceWithCode("SOEDATA::Write can not cut a torn record! ErrorCode:%d\r\n", errno);
      }
    }
    return 1;
  }
  if (EnsureFolder(root + "export") && EnsureFolder(root + "export/SOE")) {
    m_hFile = std::fopen(path.c_str(), "w+bx");
    if (m_hFile != nullptr) {
      WriteBasicInfo();
      return 1;
    }
  }
  TraceWithCode("SOEDATA::Write can not create file or path! ErrorCode:%d\r\n", errno);
  return 0;
}

int SOEDATA::Write(const std::string& fileName, const SoeRecord* record) {
  std::vector<SoeWriteListener> listeners;
  {
    std::lock_guard<std::mutex> guard(g_ListenersLock);
    listeners = Listeners();
  }
  for (SoeWriteListener listener : listeners) listener(record);
  if (!CheckDiskFreeSpace()) StartRecordCleanup();

  // A file opened by an earlier record of this object stays in use.
  m_fileName = fileName;
  if (m_hFile == nullptr && !OpenForAppend()) return -1;
  if (std::fseek(m_hFile, 0, SEEK_END) != 0 ||
      std::fwrite(record, 1, kRecordSize, m_hFile) != static_cast<size_t>(kRecordSize) || std::fflush(m_hFile) != 0) {
    TraceWithCode("SOEDATA::Write write file Error! ErrorCode:%d\r\n", errno);
    Close();
    return -1;
  }
  return kRecordSize;
}
