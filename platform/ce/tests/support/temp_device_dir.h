// A fresh device folder for one test: $KX_DEVICE_DIR points at it until the fixture ends.
// Link the test with kxce_test_support to include it.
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
  TempDeviceDir(const TempDeviceDir&) = delete;
  TempDeviceDir& operator=(const TempDeviceDir&) = delete;

  const std::string& Path() const { return path_; }
  // Creates "Storage Card/" and returns its path.
  std::string StorageCard() const {
    std::string card = path_ + "Storage Card/";
    std::error_code ec;
    std::filesystem::create_directories(card, ec);
    return card;
  }

 private:
  std::string path_;
};
