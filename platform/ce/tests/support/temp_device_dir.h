// A fresh device folder for one test, under $TMPDIR (else /tmp): $KX_DEVICE_DIR points at it
// until the fixture ends. A folder that cannot be made throws (the test fails) rather than
// falling back to a shared one. Link the test with kxce_test_support to include it.
#pragma once
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

class TempDeviceDir {
 public:
  TempDeviceDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kxce-dev-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
      throw std::system_error(errno, std::generic_category(), "TempDeviceDir: mkdtemp " + pattern);
    path_ = pattern + "/";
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
