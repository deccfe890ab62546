// Linked into a test program whose tests share one device folder (kx_test_device_dir): a
// TempDeviceDir with its storage card, made before the first test and removed after the last
// (the test framework never deletes its environments).
#include <gtest/gtest.h>

#include <optional>

#include "temp_device_dir.h"

namespace {

class DeviceDirEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { m_Dir.emplace().StorageCard(); }
  void TearDown() override { m_Dir.reset(); }

 private:
  std::optional<TempDeviceDir> m_Dir;
};

[[maybe_unused]] ::testing::Environment* const g_DeviceDirEnv =
    ::testing::AddGlobalTestEnvironment(new DeviceDirEnvironment);

}  // namespace
