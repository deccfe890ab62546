#include "test_program_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::string g_Dir;

class ProgramDir : public ::testing::Environment {
 public:
  void SetUp() override {
    g_Dir = MakeTempFolder("kx-dsp-prog-");
    ASSERT_FALSE(g_Dir.empty());
    for (const char* name : {"TKPQCfg.ini", "settingroup.ini", "device.icd", "protocol.ini", "loop.out"}) {
      fs::copy_file(fs::path(KX_CONFIG_DIR) / name, g_Dir + name);
    }
    setenv("KX_PROGRAM_DIR", g_Dir.c_str(), 1);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(g_Dir, ec);
  }
};

[[maybe_unused]] ::testing::Environment* const g_Env = ::testing::AddGlobalTestEnvironment(new ProgramDir);

}  // namespace

const std::string& TestProgramDir() { return g_Dir; }
