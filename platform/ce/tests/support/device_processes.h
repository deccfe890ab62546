// The processes of a device folder: those, other than the calling one, whose environment names
// it as KX_DEVICE_DIR. Zombies have no environment left and are not listed. A process may end
// while it is looked at; that is read as gone (plain reads: an ifstream would throw). Link the
// test with kxce_test_support to include it.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

inline std::vector<pid_t> DeviceProcesses(const std::string& deviceDir) {
  const std::string entry = "KX_DEVICE_DIR=" + deviceDir;
  std::vector<pid_t> pids;
  std::error_code ec;
  for (const auto& d : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = d.path().filename().string();
    char* end = nullptr;
    const long pid = std::strtol(name.c_str(), &end, 10);
    if (*end != '\0' || pid <= 0 || pid == ::getpid()) continue;
    const int fd = ::open((d.path().string() + "/environ").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    std::string env;
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(fd, chunk, sizeof chunk)) > 0) env.append(chunk, size_t(n));
    ::close(fd);
    if (n < 0) continue;
    std::istringstream items(env);
    for (std::string item; std::getline(items, item, '\0');) {
      if (item == entry) {
        pids.push_back(static_cast<pid_t>(pid));
        break;
      }
    }
  }
  return pids;
}
