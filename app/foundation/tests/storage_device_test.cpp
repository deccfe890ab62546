#include "foundation/storage_device.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "ce/registry.h"
#include "temp_device_dir.h"

namespace fs = std::filesystem;

namespace {

// Answers the status query with `status` and records the commands it gets.
class FakeDriver : public IStorageDriver {
 public:
  explicit FakeDriver(int32_t* status) : m_Status(status) {}
  bool Control(uint32_t code, const void* in, size_t inSize, void* out, size_t outSize,
               size_t* returned) override {
    *returned = 0;
    if (code == kQueryStatus) {
      if (outSize < 4) return false;
      std::memcpy(out, m_Status, 4);
      *returned = 4;
      return true;
    }
    if (code == kSetLevel && inSize == 4) std::memcpy(&lastLevel, in, 4);
    return true;
  }
  int32_t* m_Status;
  static inline int32_t lastLevel = -1;
};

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

TEST(StorageDevice, DriverStatusMapping) {
  TempDeviceDir dev;
  struct Case {
    int32_t mode, value, status;
  } cases[] = {{2, 0, 2}, {2, 10, 3}, {2, 25, 4}, {2, 100, 6}, {2, 50, 5},
               {1, 100, 8}, {1, 11, 1}, {1, 0, 7}};
  for (const auto& c : cases) {
    int32_t value = c.value;
    CStorageDevice device(std::make_unique<FakeDriver>(&value));
    device.SetMode(c.mode);
    if (c.mode == 2) device.QueryStatus();
    EXPECT_EQ(device.GetStatus(), c.status) << c.mode << " " << c.value;
  }
  int32_t value = 0;
  CStorageDevice device(std::make_unique<FakeDriver>(&value));
  EXPECT_EQ(device.SetLevel(150, 9), 1);
  EXPECT_EQ(FakeDriver::lastLevel, 100);
  EXPECT_EQ(device.GetLevelTag(), 9);
  EXPECT_EQ(device.SetLevel(0, 3), 1);
  EXPECT_EQ(FakeDriver::lastLevel, 0);
  EXPECT_EQ(CStorageDevice(nullptr).SetLevel(50, 4), 0);
}

TEST(StorageDevice, InstanceReportsNoDriverOnThisBoard) {
  TempDeviceDir dev;
  EXPECT_EQ(CStorageDevice::GetInstance(), CStorageDevice::GetInstance());
  EXPECT_EQ(OpenStorageDriver(), nullptr);
}

}  // namespace
