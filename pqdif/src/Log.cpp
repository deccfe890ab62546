/*
 * Formats messages into a fixed buffer, cuts them by characters rather than bytes and sends them
 * to the debugger output, where failed assertions also go before the abort.
 */
#include "Log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ce/debug.h"

namespace {

constexpr int kLogChars = 256;

// Cuts a UTF-8 text after (kLogChars - 1) characters, as the wide-character buffer would.
std::string CutToLogBuffer(const char* text) {
  std::string out;
  int chars = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    const bool lead = (static_cast<unsigned char>(*p) & 0xC0) != 0x80;
    // The 256th lead byte ends the copy, so no character is split here.
    if (lead && ++chars > kLogChars - 1) break;
    out.push_back(*p);
  }
  return out;
}

}  // namespace

void PqdifLog(const char* format, ...) {
  // UTF-8 needs at most 4 bytes per character, so 255 characters take up to 1020 bytes and fit.
  char buffer[kLogChars * 4];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  ce::DebugOutput("[PQDIF] ");
  ce::DebugOutput(CutToLogBuffer(buffer));
}

void PqdifAssertFailed(const char* file, int line, const char* expression) {
  ce::DebugOutput("\r\n*** ASSERTION FAILED in " + std::string(file) + "(" + std::to_string(line) + "):\r\n" +
                  expression + "\r\n");
  std::abort();
}
