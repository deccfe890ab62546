// Small services shared by every part of the program: the error trace, bounded text
// conversions, the system-log shortcut, heap compaction and time helpers.
#pragma once
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "ce/time.h"

// Code pages of WideToMultiByte.
constexpr uint32_t kCodePageAnsi = 0;
constexpr uint32_t kCodePageOem = 1;
constexpr uint32_t kCodePageGbk = 936;
constexpr uint32_t kCodePageUtf8 = 65001;

// Debug output "Error occurs time:[...] Info:<text>\n".
void TraceError(std::string_view text);
// Local time as "[%4d-%02d-%02d %02d:%02d:%02d]".
std::string GetTimeStampText();

// GBK text to UTF-16 with its NUL; 0 and nothing written when `capacity` (characters) is too
// small or the text is no GBK, else 1.
int AnsiToWide(std::string_view ansi, char16_t* buffer, size_t capacity);
// UTF-16 (or program text) to the code page (0/1/936: GBK, 65001: UTF-8) with its NUL; 0 and
// nothing written when `capacity` (bytes) is too small or the text does not convert, else 1.
int WideToMultiByte(uint32_t codePage, std::u16string_view text, char* buffer, size_t capacity);
int WideToMultiByte(uint32_t codePage, std::string_view text, char* buffer, size_t capacity);

// The system log's Log (level, text); -1 without a log.
int WriteSysLog(const std::string& text, int level);

// Returns freed heap to the system; the free size the allocator reports.
uint32_t CompactHeap();
// Traces "[VEDE420] monitor reset!" and reboots the device.
[[noreturn]] void ResetMonitor();

// Local to UTC; `out` may be `&local`. An invalid record leaves `out` unchanged.
SYSTEMTIME* LocalTimeToUtc(SYSTEMTIME* out, const SYSTEMTIME& local);
// a < b, high words compared signed, low words unsigned.
int32_t FileTimeLess(uint64_t a, uint32_t bLow, uint32_t bHigh);
// Copies an 8-byte time value; returns `destination`.
void* CopyFileTime(const void* source, void* destination);

// sqrt of the sum of x[i]^2 for i = 1 .. n-1 (x[0] left out): squares in double, summed in
// single precision. n of 0 or 1 gives 0.
template <class Iterator>
void SquareSumRoot(Iterator first, int n, double* out) {
  float sum = 0.0f;
  ++first;
  for (int i = 1; i < n; ++i, ++first) {
    const double x = static_cast<double>(*first);
    sum = static_cast<float>(sum + x * x);
  }
  *out = n > 1 ? std::sqrt(static_cast<double>(sum)) : 0.0;
}

// Marks a function's scope; does nothing.
class CTraceScope {
 public:
  explicit CTraceScope(const char* /*function*/) {}
};
