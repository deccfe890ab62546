#include "foundation/debug_trace.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "ce/time.h"
#include "foundation/conversions.h"

namespace {

std::atomic<bool> g_Enabled{true};

}  // namespace

void CDebugTrace::SetEnabled(bool enabled) { g_Enabled = enabled; }

void CDebugTrace::TraceW(const std::string& text, const char* sourceFile, int line, bool error) {
  Trace(ToNarrowString(text), sourceFile, line, error);
}

void CDebugTrace::Trace(const std::string& text, const char* sourceFile, int line, bool error) {
  SYSTEMTIME st;
  ce::GetLocalTime(&st);
  char stamp[32];
  std::snprintf(stamp, sizeof(stamp), "[%02d:%02d:%02d.%03d] ", st.wHour, st.wMinute, st.wSecond, st.wMilliseconds);
  WriteEntry(stamp + text, sourceFile, line, error);
}

void CDebugTrace::WriteEntry(const std::string& entry, const char* sourceFile, int line, bool error) {
  const char* name = sourceFile ? sourceFile : "";
  const char* cut = std::strrchr(name, '\\');
  if (const char* slash = std::strrchr(name, '/'); slash && (!cut || slash > cut)) cut = slash;
  char where[32];
  std::snprintf(where, sizeof(where), "(%d)\r\n", line);
  WriteLine(entry + "  " + (cut ? cut + 1 : name) + where, error);
}

void CDebugTrace::WriteLine(const std::string& line, bool error) {
  AppendToFile(GetFilePath(error), UINT64_MAX, static_cast<uint32_t>(line.size()), line.data());
}

std::string CDebugTrace::GetFilePath(bool error) {
  SYSTEMTIME st;
  ce::GetLocalTime(&st);
  char name[32];
  std::snprintf(name, sizeof(name), "%s%d%02d%02d.log", error ? "Errn" : "Info", st.wYear, st.wMonth, st.wDay);
  return GetProgramDirectory() + name;
}

int AppendToFile(const std::string& path, uint64_t offset, uint32_t count, const void* data) {
  if (!g_Enabled) return 1;
  if (path.empty()) return 0;
  FILE* f = std::fopen(path.c_str(), "r+be");
  if (!f) f = std::fopen(path.c_str(), "w+be");
  if (!f) return 0;
  if (count == 0 || !data) {
    std::fclose(f);
    return count == 0 ? 1 : 0;
  }
  int ok = std::fseek(f, 0, SEEK_END) == 0 ? 1 : 0;
  long length = std::ftell(f);
  if (ok && length >= 0 && offset < static_cast<uint64_t>(length))
    ok = std::fseek(f, static_cast<long>(offset), SEEK_SET) == 0 ? 1 : 0;
  if (ok) ok = std::fwrite(data, 1, count, f) == count ? 1 : 0;
  if (std::fflush(f) != 0) ok = 0;
  if (std::fclose(f) != 0) ok = 0;
  return ok;
}
