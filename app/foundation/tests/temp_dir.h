// Temporary folders of the tests, and a program directory holding a copy of the shipped
// configuration.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace kxtest {

// Creates a fresh folder `<temp>/<prefix>XXXXXX`; returns its path ending with '/', or "" on
// failure.
inline std::string MakeTempDir(const std::string& prefix) {
  std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
  if (mkdtemp(tmpl.data()) == nullptr) return {};
  return tmpl + "/";
}

// A fresh folder, removed at the end of the test; path ends with '/'.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "kxcfg") : m_Path(MakeTempDir(prefix)) {
    EXPECT_FALSE(m_Path.empty());
  }
  ~TempDir() {
    if (!m_Path.empty()) std::filesystem::remove_all(m_Path);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return m_Path; }
  std::string operator/(const std::string& name) const { return m_Path + name; }

 private:
  std::string m_Path;
};

// The configuration store reads the program directory fixed at its first use: this global
// environment points KX_PROGRAM_DIR at a fresh copy of the shipped configuration folder before
// any test runs, and removes the copy after the last. Register it at static initialisation:
//   const bool kProgramDirSet = (::testing::AddGlobalTestEnvironment(
//       new kxtest::ProgramDirEnvironment("kxacq-", KX_CONFIG_DIR)), true);
class ProgramDirEnvironment : public ::testing::Environment {
 public:
  ProgramDirEnvironment(const std::string& prefix, const std::string& shippedDir)
      : m_Dir(MakeTempDir(prefix)) {
    if (m_Dir.empty()) std::abort();
    std::filesystem::copy(shippedDir, m_Dir, std::filesystem::copy_options::recursive);
    setenv("KX_PROGRAM_DIR", m_Dir.c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(m_Dir); }

 private:
  std::string m_Dir;
};

}  // namespace kxtest
