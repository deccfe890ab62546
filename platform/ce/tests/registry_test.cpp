#include "ce/registry.h"

#include <gtest/gtest.h>

#include <fstream>

#include "temp_device_dir.h"

namespace {

TEST(Registry, StoresValuesPersistentlyAndIgnoresCase) {
  TempDeviceDir dev;
  const std::string key = "SOFTWARE\\Apps\\KELV";
  EXPECT_FALSE(ce::registry::GetString(key, "Name"));
  ASSERT_TRUE(ce::registry::SetString(key, "Name", "电能质量\nline2 \\x"));
  ASSERT_TRUE(ce::registry::SetDword(key, "Count", 4000000000u));
  ASSERT_TRUE(ce::registry::SetDword("SOFTWARE\\Other", "Count", 1));
  EXPECT_EQ(ce::registry::GetString("software\\apps\\kelv", "NAME"), "电能质量\nline2 \\x");
  EXPECT_EQ(ce::registry::GetDword(key, "Count"), 4000000000u);
  EXPECT_EQ(ce::registry::GetDword("SOFTWARE\\Other", "Count"), 1u);
  EXPECT_FALSE(ce::registry::GetDword(key, "Name"));  // wrong type
  ASSERT_TRUE(ce::registry::SetDword(key, "Count", 7));
  EXPECT_EQ(ce::registry::GetDword(key, "Count"), 7u);
  EXPECT_TRUE(ce::registry::DeleteValue(key, "count"));
  EXPECT_FALSE(ce::registry::DeleteValue(key, "count"));
  EXPECT_FALSE(ce::registry::GetDword(key, "Count"));
  EXPECT_EQ(ce::registry::GetString(key, "Name"), "电能质量\nline2 \\x");
  // A key exists while it holds a value.
  EXPECT_TRUE(ce::registry::KeyExists("software\\apps\\kelv"));
  EXPECT_TRUE(ce::registry::DeleteValue(key, "Name"));
  EXPECT_FALSE(ce::registry::KeyExists(key));
  EXPECT_FALSE(ce::registry::KeyExists("SOFTWARE\\Missing"));
}

TEST(Registry, MalformedFileLosesOnlyBadLines) {
  TempDeviceDir dev;
  std::ofstream(dev.Path() + "registry.ini") << "garbage\n[K]\nA=dword:12\nB=dword:xx\nC=bad\n=sz:\n[";
  EXPECT_EQ(ce::registry::GetDword("K", "A"), 12u);
  EXPECT_FALSE(ce::registry::GetDword("K", "B"));
  EXPECT_FALSE(ce::registry::GetString("K", "C"));
  EXPECT_FALSE(ce::registry::SetString("K]", "x", "y"));
  EXPECT_FALSE(ce::registry::SetString("K", "x=y", "y"));
}

}  // namespace
