// A device folder for the whole test program: serial.ini, the log and the run folder.
#include <gtest/gtest.h>

#include "temp_device_dir.h"

namespace {

class DeviceDirEnvironment : public ::testing::Environment {
 public:
  DeviceDirEnvironment() { m_Dir.StorageCard(); }

 private:
  TempDeviceDir m_Dir;
};

[[maybe_unused]] ::testing::Environment* const g_Env = ::testing::AddGlobalTestEnvironment(new DeviceDirEnvironment);

}  // namespace
