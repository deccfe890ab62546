/*
 * Builds the log from the inside out, file, then CSysLog, then wrapper, yielding null if any
 * allocation fails; afterwards a -1 from CSysLog becomes a message box.
 */
#include "watchdog_log.h"

#include <new>

#include "system_ui.h"

std::unique_ptr<CWatchdogLog> CWatchdogLog::Create(const std::string& path) {
  auto* file = new (std::nothrow) CLogFile(path, CSysLog::kBufferSize, CLogFile::Mode::Append);
  if (!file) return nullptr;
  std::unique_ptr<CSysLog> log(new (std::nothrow) CSysLog(file, true, "\r\n"));
  if (!log) {
    // The CSysLog constructor never ran, so nothing else holds the file.
    delete file;
    return nullptr;
  }
  return std::unique_ptr<CWatchdogLog>(new (std::nothrow) CWatchdogLog(std::move(log)));
}

CWatchdogLog::CWatchdogLog(std::unique_ptr<CSysLog> log) : m_Log(std::move(log)) {}

void CWatchdogLog::Log(int level, const std::string& text) {
  if (m_Log->Log(level, text) == -1) ShowMessageBox("告警", "不能正常打开日志文件，请检查参数是否正常！");
}
