// The program directory of a test: a fresh folder under $TMPDIR that KX_PROGRAM_DIR names while
// it lives. Code that reads the directory once keeps the first one it saw: its test program lays
// the directory out once, before the first test, with AddProgramDir. Link the test with
// kxce_test_support to include it.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#include "temp_folder.h"

namespace kxtest {

class ScopedProgramDir {
 public:
  explicit ScopedProgramDir(const std::string& prefix) : m_Folder(prefix) {
    setenv("KX_PROGRAM_DIR", Path().c_str(), 1);
  }
  ~ScopedProgramDir() { unsetenv("KX_PROGRAM_DIR"); }
  ScopedProgramDir(const ScopedProgramDir&) = delete;
  ScopedProgramDir& operator=(const ScopedProgramDir&) = delete;

  // Ends with '/'.
  const std::string& Path() const { return m_Folder.Path(); }
  std::string operator/(const std::string& name) const { return m_Folder / name; }

  // Copies the files `names` of folder `from` into the directory; all of `from`, sub-folders
  // included, when no name is given. Throws when a file cannot be copied.
  void Copy(const std::string& from, std::initializer_list<const char*> names = {}) const {
    namespace fs = std::filesystem;
    if (names.size() == 0) fs::copy(from, Path(), fs::copy_options::recursive);
    for (const char* name : names) fs::copy_file(fs::path(from) / name, *this / name);
  }

 private:
  TempFolder m_Folder;
};

// A program directory made before the first test and removed after the last (a program that
// only lists its tests makes none); `layout` fills it, and its failures fail the run.
class ProgramDirEnvironment : public ::testing::Environment {
 public:
  using Layout = std::function<void(const ScopedProgramDir&)>;
  ProgramDirEnvironment(std::string prefix, Layout layout) : m_Prefix(std::move(prefix)), m_Layout(std::move(layout)) {}
  void SetUp() override {
    m_Dir.emplace(m_Prefix);
    if (m_Layout) m_Layout(*m_Dir);
  }
  void TearDown() override { m_Dir.reset(); }

  const std::string& Path() const { return m_Dir->Path(); }

 private:
  std::string m_Prefix;
  Layout m_Layout;
  std::optional<ScopedProgramDir> m_Dir;
};

// Registers a ProgramDirEnvironment; call it at static initialisation:
//   const auto* const kProgramDir = kxtest::AddProgramDir("kxacq-", [](const auto& dir) { dir.Copy(KX_CONFIG_DIR); });
inline const ProgramDirEnvironment* AddProgramDir(const std::string& prefix,
                                                  ProgramDirEnvironment::Layout layout = {}) {
  return static_cast<const ProgramDirEnvironment*>(
      ::testing::AddGlobalTestEnvironment(new ProgramDirEnvironment(prefix, std::move(layout))));
}

}  // namespace kxtest
