#include "ce/system.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ce/debug.h"
#include "temp_device_dir.h"

namespace {

TEST(System, MemoryAndDiskFigures) {
  ce::MemoryStatus mem;
  ASSERT_TRUE(ce::GetMemoryStatus(&mem));
  EXPECT_GT(mem.totalPhys, 0u);
  EXPECT_GT(mem.availPhys, 0u);
  EXPECT_LE(mem.availPhys, mem.totalPhys);

  TempDeviceDir dev;
  ce::DiskSpace disk;
  ASSERT_TRUE(ce::GetDiskFreeSpace(dev.Path(), &disk));
  EXPECT_GT(disk.totalBytes, 0u);
  EXPECT_LE(disk.freeBytesAvailable, disk.totalFreeBytes);
  EXPECT_LE(disk.totalFreeBytes, disk.totalBytes);
  EXPECT_FALSE(ce::GetDiskFreeSpace(dev.Path() + "missing/", &disk));
}

TEST(System, RebootRequestEndsWithTheRebootStatus) {
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ce::SetDebugSink([](std::string_view) {});
    ce::RequestReboot("test");
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), ce::kRebootExitStatus);
}

TEST(Debug, SinkCapturesOutputUntilRemoved) {
  std::vector<std::string> lines;
  auto previous = ce::SetDebugSink([&](std::string_view s) { lines.emplace_back(s); });
  EXPECT_FALSE(previous);
  ce::DebugOutput("one\n");
  ce::DebugOutput("两\n");
  auto mine = ce::SetDebugSink(nullptr);
  EXPECT_TRUE(mine);
  ce::DebugOutput("to stderr\n");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "两\n");
}

}  // namespace
