#include "ce/system.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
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

// A card size in the device folder: the card's files count against it, links and paths off the
// card do not; an unreadable size leaves the file system's figures.
TEST(System, DeviceFolderGivesTheStorageCardItsSize) {
  TempDeviceDir dev;
  const std::string card = dev.StorageCard();
  std::filesystem::create_directories(card + "export/SOE");
  std::ofstream(card + "export/SOE/20240101.soe") << std::string(1000, 'x');
  std::ofstream(card + "top.log") << std::string(24, 'x');
  std::ofstream(dev.Path() + "outside.bin") << std::string(5000, 'x');
  std::filesystem::create_symlink(dev.Path() + "outside.bin", card + "export/link");
  ce::DiskSpace machine;
  ASSERT_TRUE(ce::GetDiskFreeSpace(dev.Path(), &machine));

  struct Case {
    const char* text;
    uint64_t capacity;  // 0: none given
    uint64_t free;
  };
  for (const Case& c : {Case{"1000000\n", 1000000, 1000000 - 1024}, Case{"1000", 1000, 0}, Case{"tiny", 0, 0}}) {
    std::ofstream(dev.Path() + "card_capacity") << c.text;
    for (const std::string& path : {card, card.substr(0, card.size() - 1), card + "export/SOE/"}) {
      ce::DiskSpace disk;
      ASSERT_TRUE(ce::GetDiskFreeSpace(path, &disk)) << path;
      if (c.capacity == 0) {
        EXPECT_EQ(disk.totalBytes, machine.totalBytes) << path;
        continue;
      }
      EXPECT_EQ(disk.totalBytes, c.capacity) << path;
      EXPECT_EQ(disk.freeBytesAvailable, c.free) << c.text << " " << path;
      EXPECT_EQ(disk.totalFreeBytes, c.free) << c.text << " " << path;
    }
    ce::DiskSpace off;
    ASSERT_TRUE(ce::GetDiskFreeSpace(dev.Path(), &off));
    EXPECT_EQ(off.totalBytes, machine.totalBytes);
  }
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
