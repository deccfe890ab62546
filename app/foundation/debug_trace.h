// Debug trace files: time-stamped lines appended to daily files in the program directory
// ("Errn20100305.log" for errors, "Info20100305.log" otherwise).
#pragma once
#include <cstdint>
#include <string>

class CDebugTrace {
 public:
  // Program text, converted to GBK, then Trace.
  void TraceW(const std::string& text, const char* sourceFile, int line, bool error);
  // GBK text: "[hh:mm:ss.mmm] " + text, then WriteEntry.
  void Trace(const std::string& text, const char* sourceFile, int line, bool error);
  // Appends "  <file name>(<line>)\r\n", then WriteLine.
  void WriteEntry(const std::string& entry, const char* sourceFile, int line, bool error);
  void WriteLine(const std::string& line, bool error);
  std::string GetFilePath(bool error);
  static void SetEnabled(bool enabled);
};

// Writes `count` bytes at min(offset, file length), creating the file when missing; 1 on
// success (also when writing is switched off), 0 on failure or for an empty path.
int AppendToFile(const std::string& path, uint64_t offset, uint32_t count, const void* data);
