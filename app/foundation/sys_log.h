// The program's text log: "[time]LEVEL: text" lines in GBK, one process-wide instance.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>

#include "foundation/log_file.h"

class CSysLog {
 public:
  enum Level { kError = 0, kWarn = 1, kInfo = 2 };
  static constexpr uint32_t kBufferSize = 8192;
  static constexpr const char* kFileName = "PQsysLog.log";

  // The instance, created on first use over GetLogDir() + "PQsysLog.log"; null (for the rest
  // of the run) when it cannot be created. A child made by fork starts without one.
  static CSysLog* GetInstance();
  // Creates the instance over another file, mode and line end (the watchdog's log); false when
  // an instance exists already or cannot be created.
  static bool CreateInstance(const std::string& path, CLogFile::Mode mode, const char* lineEnd);
  // Flushes and deletes the instance; the next use creates it again (a process that changes its
  // device folder). Only while no other thread logs.
  static void ReleaseInstance();
  static std::string GetLogDir();

  CSysLog(ILogFile* file, bool ownsFile, const char* lineEnd = "\n");
  virtual ~CSysLog();
  CSysLog(const CSysLog&) = delete;
  CSysLog& operator=(const CSysLog&) = delete;

  // 0 when the line was accepted, -1 when the file cannot be opened.
  int Log(int level, const std::string& text);
  // Writes the text alone; 0 always.
  int WriteLine(const std::string& text);

  uint8_t GetFlushEachLine() const { return m_FlushEachLine; }
  void SetFlushEachLine(uint8_t flag) { m_FlushEachLine = flag; }
  virtual std::string GetUnknownLevelText(int level);
  std::string FormatTime();

 private:
  ILogFile* m_LogFile;
  uint8_t m_FlushEachLine = 1;
  uint8_t m_OwnsFile;
  std::string m_LineEnd;
  std::recursive_mutex m_Lock;
};
