// Temporary folders of the tests: fresh folders under $TMPDIR (else /tmp), removed with their
// content at the end. A folder that cannot be made throws (the test fails) rather than falling
// back to a shared one. Link the test with kxce_test_support to include it.
#pragma once
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

// Makes `<temp>/<prefix>XXXXXX` and returns its path ending with '/'.
inline std::string MakeTempFolder(const std::string& prefix) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
  return pattern + "/";
}

// A fresh folder for the life of the object.
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix = "kxtest-") : path_(MakeTempFolder(prefix)) {}
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // Ends with '/'.
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};
