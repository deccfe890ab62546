#include "screen_test_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "gui/gdi.h"
#include "offline_setup.h"
#include "temp_folder.h"

namespace screentest {

namespace fs = std::filesystem;

namespace {

constexpr const char* kShippedFiles[] = {"TKPQCfg.ini", "settingroup.ini", "device.icd", "loop.out"};

class Environment : public ::testing::Environment {
 public:
  void SetUp() override {
    programDir = MakeTempFolder("kx-screens-prog-");
    // res/ holds a link to each entry of the built res folder: a test may replace one of them.
    fs::create_directory(programDir + "res");
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(KX_SCREENS_APP_DIR) / "res"))
      fs::create_symlink(entry.path(), programDir + "res/" + entry.path().filename().string());
    fs::copy_file(fs::path(KX_SCREENS_APP_DIR) / "digifaw.ttf", programDir + "digifaw.ttf");
    gui::AddFontFile(programDir + "digifaw.ttf");  // as the main program does at start-up
    setenv("KX_PROGRAM_DIR", programDir.c_str(), 1);
    setenv("KX_SAMPLE_PACE", "fast", 1);
    for (const char* name : kShippedFiles) fs::copy_file(fs::path(KX_SCREENS_CONFIG_DIR) / name, programDir + name);
    ASSERT_TRUE(kxoffline::UseNoTimeServer(programDir + "TKPQCfg.ini"))
        << "the shipped configuration names another time server";
    // No protocol channel: the screens do not need one (protocol.ini is UTF-16).
    std::ofstream ini(programDir + "protocol.ini", std::ios::binary);
    ini << "\xFF\xFE";
    for (char c : std::string("[protocol]\r\nIEC61850=0\r\n")) ini << c << '\0';
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(programDir, ec);
  }
  std::string programDir;
};

Environment* const g_Env = static_cast<Environment*>(::testing::AddGlobalTestEnvironment(new Environment));

}  // namespace

const std::string& ProgramDir() { return g_Env->programDir; }

}  // namespace screentest
