#include "foundation/system_helpers.h"

#include <cstdio>
#include <cstring>

#include "ce/debug.h"
#include "ce/system.h"
#include "ce/text.h"
#include "foundation/sys_log.h"

void TraceError(std::string_view text) {
  ce::DebugOutput("Error occurs time:" + GetTimeStampText() + " Info:" + std::string(text) + "\n");
}

std::string GetTimeStampText() {
  SYSTEMTIME st;
  ce::GetLocalTime(&st);
  char text[48];
  std::snprintf(text, sizeof(text), "[%4d-%02d-%02d %02d:%02d:%02d]", st.wYear, st.wMonth, st.wDay, st.wHour,
                st.wMinute, st.wSecond);
  return text;
}

int AnsiToWide(std::string_view ansi, char16_t* buffer, size_t capacity) {
  std::string utf8;
  std::u16string wide;
  if (!buffer || !ce::GbkToUtf8(ansi, &utf8) || !ce::Utf8ToUtf16(utf8, &wide) || wide.size() + 1 > capacity) return 0;
  std::memcpy(buffer, wide.data(), wide.size() * sizeof(char16_t));
  buffer[wide.size()] = u'\0';
  return 1;
}

int WideToMultiByte(uint32_t codePage, std::string_view text, char* buffer, size_t capacity) {
  if (!buffer) return 0;
  switch (codePage) {
    case kCodePageAnsi:
    case kCodePageOem:
    case kCodePageGbk: return ce::Utf8ToGbk(text, buffer, capacity) ? 1 : 0;
    case kCodePageUtf8: {
      std::u16string check;
      if (!ce::Utf8ToUtf16(text, &check) || text.size() + 1 > capacity) return 0;
      std::memcpy(buffer, text.data(), text.size());
      buffer[text.size()] = '\0';
      return 1;
    }
    default: return 0;
  }
}

int WideToMultiByte(uint32_t codePage, std::u16string_view text, char* buffer, size_t capacity) {
  std::string utf8;
  return ce::Utf16ToUtf8(text, &utf8) ? WideToMultiByte(codePage, std::string_view(utf8), buffer, capacity) : 0;
}

int WriteSysLog(const std::string& text, int level) {
  CSysLog* log = CSysLog::GetInstance();
  return log ? log->Log(level, text) : -1;
}

uint32_t CompactHeap() { return ce::CompactHeap(); }

void ResetMonitor() {
  TraceError("[VEDE420] monitor reset!");
  ce::RequestReboot("monitor reset");
}

SYSTEMTIME* LocalTimeToUtc(SYSTEMTIME* out, const SYSTEMTIME& local) {
  ce::FileTime localFt, utcFt;
  SYSTEMTIME utc;
  if (ce::SystemTimeToFileTime(local, &localFt) && ce::LocalFileTimeToFileTime(localFt, &utcFt) &&
      ce::FileTimeToSystemTime(utcFt, &utc))
    *out = utc;
  return out;
}

int32_t FileTimeLess(uint64_t a, uint32_t bLow, uint32_t bHigh) {
  const int32_t aHigh = static_cast<int32_t>(static_cast<uint32_t>(a >> 32));
  const uint32_t aLow = static_cast<uint32_t>(a);
  if (aHigh != static_cast<int32_t>(bHigh)) return aHigh < static_cast<int32_t>(bHigh) ? 1 : 0;
  return aLow < bLow ? 1 : 0;
}

void* CopyFileTime(const void* source, void* destination) {
  std::memmove(destination, source, 8);
  return destination;
}
