#include "watchdog_config.h"

#include "foundation/ini_file.h"
#include "foundation/module_paths.h"
#include "foundation/sys_log.h"
#include "watchdog_log.h"

namespace {

constexpr const char* kLoadPath = "LoadPath";

// Loads the file; logs the failure when `log` is given.
bool LoadConfig(const std::string& iniPath, CWatchdogLog* log, CIniFile* ini) {
  if (ini->Load(iniPath, 0) == 1) return true;
  if (log) log->Log(CSysLog::kError, "Can't open the config file!");
  return false;
}

}  // namespace

std::string ConfigFilePath() { return GetModuleDir() + "config.ini"; }

std::string ReadLogPath(const std::string& iniPath) {
  CIniFile ini;
  std::string path;
  if (!LoadConfig(iniPath, nullptr, &ini)) return path;
  ini.GetString(kLoadPath, "SysLogPath", &path, "");
  return path;
}

int ReadWatchdogConfig(const std::string& iniPath, CWatchdogLog* log, CWatchdogConfig* config) {
  CIniFile ini;
  if (!LoadConfig(iniPath, log, &ini)) return 0;
  struct TextKey {
    const char* key;
    std::string* value;
    const char* failure;
  };
  const TextKey texts[] = {
      {"path", &config->path, "Can't get application route!"},
      {"pathName", &config->pathName, "Can't get application route!"},
      {"Discovery_WCEpath", &config->discoveryPath, "Can't get application name!"},
      {"Discovery_WCEpathName", &config->discoveryName, "Can't get application name!"},
  };
  for (const TextKey& t : texts) {
    if (ini.GetString(kLoadPath, t.key, t.value, "") != 1) {
      log->Log(CSysLog::kError, t.failure);
      return 0;
    }
  }
  if (ini.GetLong(kLoadPath, "Discovery_WCEDoor", &config->door, 0) != 1) {
    log->Log(CSysLog::kError, "Can't get application door!");
    return 0;
  }
  return 1;
}

int ReadMemoryThreshold(const std::string& iniPath, CWatchdogLog* log, uint64_t* bytes) {
  CIniFile ini;
  if (!LoadConfig(iniPath, log, &ini)) return 0;
  long kib = 0;
  if (ini.GetLong("PhyMemony", "Memony", &kib, 0) != 1) {
    log->Log(CSysLog::kError, "Can't get phyMemony!");
    return 0;
  }
  *bytes = kib > 0 ? static_cast<uint64_t>(kib) << 10 : 0;
  return 1;
}
