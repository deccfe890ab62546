// The folder of a test program's own run (process_temp_folder.cpp): what a run leaves in its
// temporary folder, its death tests' children included, goes when the run ends.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "temp_folder.h"
#include "test_process.h"

namespace fs = std::filesystem;

namespace {

TEST(ProcessTempFolder, WhatARunLeavesGoesWithIt) {
  const TempFolder tmp("kx-runs-");
  const std::string own = std::getenv("TMPDIR");
  setenv("TMPDIR", tmp.Path().c_str(), 1);
  TestProcess run;
  const bool started = run.Start({KX_LEAVING_PEER}, own + "/run.txt");
  setenv("TMPDIR", own.c_str(), 1);
  ASSERT_TRUE(started);
  int status = 0;
  ASSERT_TRUE(run.WaitEnd(60000, &status));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << run.Output();
  EXPECT_NE(run.Output().find("[  PASSED  ] 1 test"), std::string::npos) << run.Output();
  EXPECT_TRUE(fs::is_empty(tmp.Path()));
}

}  // namespace
