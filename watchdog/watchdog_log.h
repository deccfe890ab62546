// The watchdog's log: "[time]LEVEL: text" lines ending with CR LF, appended to one file that
// is kept across starts and never cut. A line that cannot be written (the file does not open)
// is dropped with a warning box; the next line tries the file again.
#pragma once
#include <memory>
#include <string>

#include "foundation/sys_log.h"

class CWatchdogLog {
 public:
  // Null when the log cannot be created.
  static std::unique_ptr<CWatchdogLog> Create(const std::string& path);

  explicit CWatchdogLog(std::unique_ptr<CSysLog> log);
  void Log(int level, const std::string& text);

 private:
  std::unique_ptr<CSysLog> m_Log;
};
