#include "recording/storage_folder.h"

#include <cerrno>
#include <cstdio>

#include <sys/stat.h>

#include "foundation/system_helpers.h"

bool EnsureFolder(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
  if (mkdir(path.c_str(), 0755) == 0) return true;
  char line[512];
  std::snprintf(line, sizeof line, "path:%s  Create Failed! ErrorCode:%d\r\n", path.c_str(), errno);
  TraceError(line);
  return false;
}
