#include "foundation/module_paths.h"

#include <gtest/gtest.h>

#include <string>

#include "temp_device_dir.h"

namespace {

TEST(ModulePaths, RootsEndWithASlash) {
  std::string a = GetModuleDir();
  EXPECT_EQ(a, GetModuleDir());
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a.back(), '/');
  TempDeviceDir dev;
  EXPECT_EQ(GetStorageCardPath(), dev.Path() + "Storage Card/");
}

TEST(ModulePaths, HasDoubleByteChar) {
  EXPECT_EQ(HasDoubleByteChar("Voltage U1"), 0);
  EXPECT_EQ(HasDoubleByteChar("U1 电压"), 1);
  EXPECT_EQ(HasDoubleByteChar(""), 0);
  EXPECT_EQ(HasDoubleByteChar(std::string(259, 'a')), 0);
  EXPECT_EQ(HasDoubleByteChar("电" + std::string(257, 'a')), 1);  // 259 bytes + NUL fits
  EXPECT_EQ(HasDoubleByteChar("电" + std::string(258, 'a')), 0);  // needs 261 bytes
}

}  // namespace
