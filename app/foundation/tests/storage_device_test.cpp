#include "foundation/storage_device.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "board/panel.h"
#include "ce/registry.h"
#include "temp_device_dir.h"

namespace fs = std::filesystem;

namespace {

TEST(StorageDevice, MemoryIsSampledOnEverySixthCheck) {
  TempDeviceDir dev;
  int samples = 0;
  uint64_t avail = 1024;  // far below 8 MiB
  CStorageDevice device(nullptr, [&](ce::MemoryStatus* s) {
    ++samples;
    s->availPhys = avail;
    return true;
  });
  for (int i = 0; i < 5; ++i) EXPECT_EQ(device.IsMemoryEnough(1), 1);
  EXPECT_EQ(samples, 0);
  EXPECT_EQ(device.IsMemoryEnough(0), 1);  // never samples
  EXPECT_EQ(device.IsMemoryEnough(1), 0);  // sixth checking call samples
  EXPECT_EQ(samples, 1);
  EXPECT_EQ(device.IsMemoryEnough(0), 0);
  avail = CStorageDevice::kMinAvailableMemory;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(device.IsMemoryEnough(1), 0);
  EXPECT_EQ(device.IsMemoryEnough(1), 1);
  EXPECT_EQ(samples, 2);
}

TEST(StorageDevice, WithoutRegistryFolderDiskFiguresAreZero) {
  TempDeviceDir dev;
  CStorageDevice device(nullptr);
  EXPECT_EQ(device.GetFolder(), "");
  uint64_t total = 1, used = 1, free = 1;
  EXPECT_EQ(device.GetDiskSpace(&total, &used, &free), 0);
  EXPECT_EQ(total + used + free, 0u);
  EXPECT_EQ(device.HasEnoughFreeSpace(), 0);
  EXPECT_EQ(device.GetUsageLevel(), 1);
  EXPECT_EQ(device.QueryStatus(), 0);  // no driver
  EXPECT_EQ(device.GetStatus(), 2);
}

TEST(StorageDevice, CardFolderSpaceAndSizes) {
  TempDeviceDir dev;
  std::string card = dev.StorageCard();
  ASSERT_TRUE(ce::registry::SetString("System\\StorageManager\\Profiles\\SDMemory", "Folder", "Storage Card"));
  fs::create_directories(card + "export/SOE");
  std::ofstream(card + "export/a.bin") << std::string(100, 'a');
  std::ofstream(card + "export/SOE/b.soe") << std::string(23, 'b');
  std::ofstream(card + "export/.hidden") << std::string(1000, 'h');
  CStorageDevice device(nullptr);
  EXPECT_EQ(device.GetFolder(), "Storage Card");
  uint64_t total, used, free;
  ASSERT_EQ(device.GetDiskSpace(&total, &used, &free), 1);
  EXPECT_GT(total, 0u);
  EXPECT_EQ(used + free <= total, true);
  int level = device.GetUsageLevel();
  EXPECT_GE(level, 2);
  EXPECT_LE(level, 7);
  uint32_t size = 0;
  EXPECT_EQ(device.GetCardFolderSize("export", &size), 1);
  EXPECT_EQ(size, 123u);
  EXPECT_EQ(CStorageDevice::GetFolderSize(card + "export", &size), 0);  // no final slash
  EXPECT_EQ(device.GetCardFolderSize("missing", &size), 0);
  EXPECT_EQ(device.GetCardFolderSize("..", &size), 0);
}

// The card's driver is the board's "EPM1:", seen through its panel.
class StorageDriverTest : public ::testing::Test {
 protected:
  void SetUp() override { board::ResetDevices(); }
  void TearDown() override { board::ResetDevices(); }
  TempDeviceDir m_Dev;
};

TEST_F(StorageDriverTest, StatusMapsByMode) {
  struct Case {
    int32_t mode;
    uint32_t value;
    int32_t status;
  } cases[] = {{2, 0, 2},  {2, 10, 3},  {2, 25, 4}, {2, 100, 6}, {2, 50, 5},
               {0, 11, 5}, {1, 100, 8}, {1, 11, 1}, {1, 0, 7},   {1, 25, 7}};
  for (const auto& c : cases) {
    board::Storage().SetStatusValue(c.value);
    CStorageDevice device(OpenStorageDriver());
    device.SetMode(c.mode);
    EXPECT_EQ(device.QueryStatus(), 1);
    EXPECT_EQ(device.GetStatus(), c.status) << c.mode << " " << c.value;
  }
}

TEST_F(StorageDriverTest, FailedQueryLeavesStatus) {
  board::Storage().SetStatusValue(25);
  CStorageDevice device(OpenStorageDriver());
  ASSERT_EQ(device.GetStatus(), 4);
  board::Storage().SetStatusValue(10);
  board::Storage().FailIoControls(IStorageDriver::kQueryStatus, 2);
  EXPECT_EQ(device.QueryStatus(), 0);
  device.SetMode(1);  // its query fails too
  EXPECT_EQ(device.GetStatus(), 4);
  device.SetMode(2);
  EXPECT_EQ(device.GetStatus(), 3);
}

TEST_F(StorageDriverTest, CommandsReachTheBoard) {
  CStorageDevice device(OpenStorageDriver());
  struct Case {
    int32_t level;
    uint32_t sent;
  } levels[] = {{150, 100}, {100, 100}, {1, 1}, {0, 0}, {-5, 0}, {57, 57}};
  for (int32_t tag = 0; tag < 6; ++tag) {
    EXPECT_EQ(device.SetLevel(levels[tag].level, tag), 1);
    EXPECT_EQ(board::Storage().Level(), levels[tag].sent) << levels[tag].level;
    EXPECT_EQ(device.GetLevelTag(), tag);
  }
  board::Storage().FailIoControls(IStorageDriver::kSetLevel, 1);
  EXPECT_EQ(device.SetLevel(30, 9), 0);
  EXPECT_EQ(device.GetLevelTag(), 5);
  EXPECT_EQ(board::Storage().Level(), 57u);

  EXPECT_EQ(device.SetSwitch(true), 1);
  EXPECT_EQ(board::Storage().SwitchState(), 1u);
  EXPECT_EQ(device.SetSwitch(false), 1);
  EXPECT_EQ(board::Storage().SwitchState(), 0u);
  EXPECT_EQ(device.CommandA(), 1);
  EXPECT_EQ(device.CommandB(), 1);
  EXPECT_EQ(board::Storage().IoControlCount(IStorageDriver::kCommandA), 1u);
  EXPECT_EQ(board::Storage().IoControlCount(IStorageDriver::kCommandB), 1u);
}

TEST_F(StorageDriverTest, UnopenedDeviceIsReportedMissing) {
  board::Storage().FailOpens(1);
  EXPECT_EQ(OpenStorageDriver(), nullptr);
  EXPECT_EQ(CStorageDevice::GetInstance(), CStorageDevice::GetInstance());
  EXPECT_EQ(CStorageDevice::GetInstance()->QueryStatus(), 1);
}

}  // namespace
