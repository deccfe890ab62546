#include "foundation/sys_log.h"

#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <new>

#include "ce/time.h"
#include "foundation/conversions.h"
#include "foundation/module_paths.h"

namespace {

std::mutex g_Lock;  // creation of the instance
std::atomic<CSysLog*> g_Instance{nullptr};
bool g_Tried = false;  // a creation was tried; a failed one is not tried again

// A child made by fork starts without an instance: the parent's stays the parent's.
[[maybe_unused]] const int g_AtFork = pthread_atfork([] { g_Lock.lock(); }, [] { g_Lock.unlock(); },
                                                     [] {
                                                       g_Instance = nullptr;
                                                       g_Tried = false;
                                                       g_Lock.unlock();
                                                     });

CSysLog* NewLog(const std::string& path, CLogFile::Mode mode, const char* lineEnd) {
  auto* file = new (std::nothrow) CLogFile(path, CSysLog::kBufferSize, mode);
  if (!file) return nullptr;
  auto* log = new (std::nothrow) CSysLog(file, true, lineEnd);
  if (!log) delete file;
  return log;
}

}  // namespace

CSysLog* CSysLog::GetInstance() {
  if (CSysLog* log = g_Instance.load()) return log;
  std::lock_guard<std::mutex> lock(g_Lock);
  if (!g_Tried) {
    g_Tried = true;
    g_Instance = NewLog(GetLogDir() + kFileName, CLogFile::Mode::Replace, "\n");
  }
  return g_Instance.load();
}

bool CSysLog::CreateInstance(const std::string& path, CLogFile::Mode mode, const char* lineEnd) {
  std::lock_guard<std::mutex> lock(g_Lock);
  if (g_Tried) return false;
  g_Tried = true;
  g_Instance = NewLog(path, mode, lineEnd);
  return g_Instance.load() != nullptr;
}

void CSysLog::ReleaseInstance() {
  std::lock_guard<std::mutex> lock(g_Lock);
  delete g_Instance.exchange(nullptr);
  g_Tried = false;
}

std::string CSysLog::GetLogDir() { return GetStorageCardPath(); }

CSysLog::CSysLog(ILogFile* file, bool ownsFile, const char* lineEnd)
    : m_LogFile(file), m_OwnsFile(ownsFile ? 1 : 0), m_LineEnd(lineEnd ? lineEnd : "\n") {}

CSysLog::~CSysLog() {
  if (!m_LogFile) return;
  m_LogFile->Flush();
  if (m_OwnsFile) delete m_LogFile;
}

std::string CSysLog::GetUnknownLevelText(int /*level*/) { return " LOG NOT IMPLEMENTED CATEGORY : "; }

std::string CSysLog::FormatTime() {
  SYSTEMTIME st;
  ce::GetLocalTime(&st);
  char text[64];
  std::snprintf(text, sizeof(text), "%02u-%02u-%02u %02u:%02u:%02u", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute,
                st.wSecond);
  return text;
}

int CSysLog::Log(int level, const std::string& text) {
  static const char* const kLevels[] = {"ERROR", "WARN", "INFOR"};
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  std::string name = level >= 0 && level <= 2 ? kLevels[level] : GetUnknownLevelText(level);
  std::string line = "[" + FormatTime() + "]" + name + ": " + text + m_LineEnd;
  std::string bytes = ToNarrowString(line);
  if (m_LogFile->Write(bytes.data(), static_cast<uint32_t>(bytes.size())) == -1) return -1;
  if (m_FlushEachLine == 1) m_LogFile->Flush();
  return 0;
}

int CSysLog::WriteLine(const std::string& text) {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  std::string bytes = ToNarrowString(text);
  m_LogFile->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  if (m_FlushEachLine == 1) m_LogFile->Flush();
  return 0;
}
