#include "device_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "board/panel.h"
#include "temp_folder.h"

namespace board::test {
namespace {

std::string MakeFolder() {
  std::string folder = MakeTempFolder("kxboard-");
  setenv("KX_DEVICE_DIR", folder.c_str(), 1);
  return folder;
}

// The variable must be set before the device layer first asks for the folder: before the first
// test (a program that only lists its tests makes no folder).
class FolderEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { DeviceFolder(); }
  void TearDown() override { std::filesystem::remove_all(DeviceFolder()); }
};

const bool kRegistered = (::testing::AddGlobalTestEnvironment(new FolderEnvironment), true);

}  // namespace

const std::string& DeviceFolder() {
  static const std::string folder = MakeFolder();
  return folder;
}

void ClearDeviceFolder() {
  for (const auto& entry : std::filesystem::directory_iterator(DeviceFolder())) {
    std::filesystem::remove_all(entry.path());
  }
}

void FreshBoard() {
  ClearDeviceFolder();
  ResetDevices();
}

void WriteDeviceFile(const std::string& name, const std::string& contents) {
  std::ofstream(DeviceFolder() + name, std::ios::binary) << contents;
}

}  // namespace board::test
