#include "screen_test_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "config_test_util.h"
#include "gui/gdi.h"
#include "offline_setup.h"
#include "program_dir.h"

namespace screentest {

namespace fs = std::filesystem;

namespace {

const kxtest::ProgramDirEnvironment* const g_ProgramDir =
    kxtest::AddProgramDir("kx-screens-prog-", [](const kxtest::ScopedProgramDir& dir) {
      // res/ holds a link to each entry of the built res folder: a test may replace one of them.
      fs::create_directory(dir / "res");
      for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(KX_SCREENS_APP_DIR) / "res"))
        fs::create_symlink(entry.path(), dir / ("res/" + entry.path().filename().string()));
      fs::copy_file(fs::path(KX_SCREENS_APP_DIR) / "digifaw.ttf", dir / "digifaw.ttf");
      gui::AddFontFile(dir / "digifaw.ttf");  // as the main program does at start-up
      setenv("KX_SAMPLE_PACE", "fast", 1);
      dir.Copy(KX_CONFIG_DIR, {"TKPQCfg.ini", "settingroup.ini", "device.icd", "loop.out"});
      ASSERT_TRUE(kxoffline::UseNoTimeServer(dir / "TKPQCfg.ini"))
          << "the shipped configuration names another time server";
      // No protocol channel: the screens do not need one.
      kxtest::WriteIniText(dir / "protocol.ini", "[protocol]\r\nIEC61850=0\r\n");
    });

}  // namespace

const std::string& ProgramDir() { return g_ProgramDir->Path(); }

}  // namespace screentest
