// A fresh device folder for one test: $KX_DEVICE_DIR points at it until the fixture ends.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>

class TempDeviceDir {
 public:
  TempDeviceDir() {
    char pattern[] = "/tmp/kxce-dev-XXXXXX";
    char* dir = mkdtemp(pattern);
    path_ = std::string(dir ? dir : "/tmp") + "/";
    setenv("KX_DEVICE_DIR", path_.c_str(), 1);
  }
  ~TempDeviceDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
    unsetenv("KX_DEVICE_DIR");
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};
