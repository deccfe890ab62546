// A test program that leaves files behind, run by ProcessTempFolder's test: a death test's
// child that ends without clearing up, and a folder the test itself forgets.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "temp_folder.h"

TEST(LeavesFilesBehind, InADeathTestAndItself) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::ofstream(MakeTempFolder("kx-left-") + "file") << "x";
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  std::ofstream(MakeTempFolder("kx-left-") + "file") << "x";
}
