#include "trace.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "ce/debug.h"

void DiscoveryTrace(int level, const char* format, ...) {
  if (level < kTraceProgress) return;
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text;
  if (n > 0) {
    text.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(n));
  }
  va_end(args);
  if (text.empty() || text.back() != '\n') text += '\n';
  ce::DebugOutput(text);
}
