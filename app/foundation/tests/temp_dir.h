// A program directory holding a copy of the shipped configuration, for the tests.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "temp_folder.h"

namespace kxtest {

// The configuration store reads the program directory fixed at its first use: this global
// environment points KX_PROGRAM_DIR at a fresh copy of the shipped configuration folder before
// any test runs, and removes the copy after the last (a program that only lists its tests makes
// none). Register it at static initialisation:
//   const bool kProgramDirSet = (::testing::AddGlobalTestEnvironment(
//       new kxtest::ProgramDirEnvironment("kxacq-", KX_CONFIG_DIR)), true);
class ProgramDirEnvironment : public ::testing::Environment {
 public:
  ProgramDirEnvironment(const std::string& prefix, const std::string& shippedDir)
      : m_Prefix(prefix), m_ShippedDir(shippedDir) {}
  void SetUp() override {
    m_Dir = MakeTempFolder(m_Prefix);
    std::filesystem::copy(m_ShippedDir, m_Dir, std::filesystem::copy_options::recursive);
    setenv("KX_PROGRAM_DIR", m_Dir.c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(m_Dir); }

 private:
  std::string m_Prefix, m_ShippedDir, m_Dir;
};

}  // namespace kxtest
