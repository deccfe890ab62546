// The watchdog's configuration: config.ini beside the program, read once at start. Every key
// is required (a missing one stops the watchdog with its log line); a value that is present but
// not a number reads as 0.
#pragma once
#include <cstdint>
#include <string>

class CWatchdogLog;

struct CWatchdogConfig {
  std::string path;           // the guarded program, started by this path
  std::string pathName;       // its executable name in the process list
  std::string discoveryPath;  // the discovery responder
  std::string discoveryName;
  long door = 0;  // 1: start the discovery responder; else only end it
};

// GetModuleDir() + "config.ini".
std::string ConfigFilePath();

// [LoadPath] SysLogPath; empty when the file cannot be read or the key is missing.
std::string ReadLogPath(const std::string& iniPath);
// 1 when all five [LoadPath] keys were read; else 0 after logging the first failure.
int ReadWatchdogConfig(const std::string& iniPath, CWatchdogLog* log, CWatchdogConfig* config);
// [PhyMemony] Memony (KiB) in bytes; a negative value turns the check off (0). 1/0 as above.
int ReadMemoryThreshold(const std::string& iniPath, CWatchdogLog* log, uint64_t* bytes);
