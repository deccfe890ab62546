#include <ce/debug.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "MbPort.h"

namespace {

constexpr size_t kLineSize = 512;
char g_LastError[kLineSize];

}  // namespace

void MbPortLog(MbLogLevel level, const char* module, const char* format, ...) {
  static const char* const kLevelNames[] = {"DEBUG", "INFO", "WARN", "ERROR"};
  char line[kLineSize];
  const int head = std::snprintf(line, sizeof line, "%s: %s: ", kLevelNames[level], module);
  if (head < 0) return;
  va_list args;
  va_start(args, format);
  const int body = std::vsnprintf(line + head, sizeof line - static_cast<size_t>(head), format, args);
  va_end(args);
  if (body < 0) return;
  if (level == eMbLogDebug) {
    ce::DebugOutput(std::string(line) + "\n");
  } else {
    std::fprintf(stderr, "%s\n", line);
  }
}

const char* MbErrorText(int code) {
  char buffer[kLineSize];
  const char* text = strerror_r(code, buffer, sizeof buffer);
  if (text == nullptr || std::strncmp(text, "Unknown error", 13) == 0) text = "internal error";
  std::snprintf(g_LastError, sizeof g_LastError, "%s", text);
  return g_LastError;
}
