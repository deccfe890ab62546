#include "trace.h"

#include <cstdio>

#include "ce/debug.h"

std::string FormatText(const char* format, va_list args) {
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
  return text;
}

void DiscoveryTrace(int level, const char* format, ...) {
  if (level < kTraceProgress) return;
  va_list args;
  va_start(args, format);
  std::string text = FormatText(format, args);
  va_end(args);
  if (text.empty() || text.back() != '\n') text += '\n';
  ce::DebugOutput(text);
}
