#include "foundation/setting_group_mgr.h"

#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "config_test_util.h"

using kxtest::ReadBytes;
using kxtest::ReadIniText;
using kxtest::WriteIniText;

namespace {

// settingroup.ini with `groups` groups of the first `count` key names; value k of group n is
// n * 1000 + k.
std::string MakeGroups(int groups, int count, int actNo, int sgCount) {
  std::string text = "[commom]\r\nGroupNum=" + std::to_string(groups) + "\r\nSGCount=" + std::to_string(sgCount) +
                     "\r\nActNo=" + std::to_string(actNo) + "\r\n";
  for (int n = 1; n <= groups; ++n) {
    text += "[SettingGroup" + std::to_string(n) + "]\r\n";
    for (int k = 0; k < count; ++k) {
      text += g_SettingKeyNames[k] + "=" + std::to_string(n * 1000 + k) + ".00\r\n";
    }
  }
  return text;
}

// The key names are those of a group of the shipped settingroup.ini, in its order.
TEST(SettingGroupMgrTest, KeyNamesAreThoseOfTheShippedFile) {
  const std::string text = ReadIniText(std::string(KX_CONFIG_DIR) + "/settingroup.ini");
  const size_t group = text.find("[SettingGroup1]\r\n");
  ASSERT_NE(group, std::string::npos);
  std::istringstream lines(text.substr(group));
  std::vector<std::string> shipped;
  std::string line;
  std::getline(lines, line);  // the section
  while (std::getline(lines, line) && line.rfind('[', 0) != 0) shipped.push_back(line.substr(0, line.find('=')));
  EXPECT_EQ(shipped, std::vector<std::string>(std::begin(g_SettingKeyNames), std::end(g_SettingKeyNames)));
  EXPECT_EQ(CSettingGroupMgr::FindKey("H25ALmt"), 81);
  EXPECT_EQ(CSettingGroupMgr::FindKey("ptratio"), -1);
  EXPECT_EQ(CSettingGroupMgr::MakeGroupSection(12), "SettingGroup12");
}

TEST(SettingGroupMgrTest, ValuesOfTheActiveAndEditGroups) {
  TempFolder dir;
  WriteIniText(dir / "s.ini", MakeGroups(3, 127, 2, 127));
  CSettingGroupMgr g;
  EXPECT_EQ(g.GetValue("PtRatio"), CSettingGroupMgr::kMissingValue);  // not loaded
  ASSERT_EQ(g.LoadFrom(dir / "s.ini"), 1);
  EXPECT_EQ(g.GetGroupNum(), 3);
  EXPECT_EQ(g.GetActiveGroup(), 2);
  EXPECT_EQ(g.GetEditGroup(), -1);
  EXPECT_FLOAT_EQ(g.GetValue("CtRatio"), 2001.0f);
  EXPECT_FLOAT_EQ(g.GetValue("StoRte"), 2126.0f);
  EXPECT_FLOAT_EQ(g.GetValue("NoSuchKey"), -0.1f);
  EXPECT_FLOAT_EQ(g.GetValue("ctratio"), -0.1f);
  EXPECT_FLOAT_EQ(g.GetEditValue("CtRatio"), -0.1f);
  EXPECT_EQ(g.SetEditValue("CtRatio", 1.0f), 0);
  EXPECT_EQ(g.SetEditGroup(4), 0);
  EXPECT_EQ(g.SetEditGroup(0), 0);
  EXPECT_EQ(g.SetEditGroup(3), 1);
  EXPECT_FLOAT_EQ(g.GetEditValue("CtRatio"), 3001.0f);
  EXPECT_EQ(g.SetEditValue("CtRatio", 5.5f), 1);
  EXPECT_NE(ReadIniText(dir / "s.ini").find("[SettingGroup3]\r\nPtRatio=3000.00\r\nCtRatio=5.50\r\n"),
            std::string::npos);
}

TEST(SettingGroupMgrTest, SetValueWritesTwoDecimalsOnlyWhenChanged) {
  TempFolder dir;
  WriteIniText(dir / "s.ini", MakeGroups(2, 127, 1, 127));
  CSettingGroupMgr g;
  ASSERT_EQ(g.LoadFrom(dir / "s.ini"), 1);
  std::string before = ReadBytes(dir / "s.ini");
  std::filesystem::remove(dir / "s.ini");  // a write would bring it back
  EXPECT_EQ(g.SetValue("PtRatio", 1000.0f), 1);
  EXPECT_FALSE(std::filesystem::exists(dir / "s.ini"));
  kxtest::WriteBytes(dir / "s.ini", before);
  EXPECT_EQ(g.SetValue("PtRatio", 0.126f), 1);
  EXPECT_FLOAT_EQ(g.GetValue("PtRatio"), 0.126f);
  EXPECT_NE(ReadIniText(dir / "s.ini").find("[SettingGroup1]\r\nPtRatio=0.13\r\n"), std::string::npos);
  EXPECT_EQ(g.SetValue("Unknown", 1.0f), 0);
}

TEST(SettingGroupMgrTest, ActiveGroupChangesOnlyToAnotherValidGroup) {
  TempFolder dir;
  WriteIniText(dir / "s.ini", MakeGroups(2, 127, 1, 127));
  CSettingGroupMgr g;
  ASSERT_EQ(g.LoadFrom(dir / "s.ini"), 1);
  std::string before = ReadBytes(dir / "s.ini");
  EXPECT_EQ(g.SetActiveGroup(1), 0);
  EXPECT_EQ(g.SetActiveGroup(0), 0);
  EXPECT_EQ(g.SetActiveGroup(3), 0);
  EXPECT_EQ(g.SetActiveGroup(-1), 0);
  EXPECT_EQ(ReadBytes(dir / "s.ini"), before);
  EXPECT_EQ(g.SetActiveGroup(2), 1);
  EXPECT_EQ(g.GetActiveGroup(), 2);
  EXPECT_FLOAT_EQ(g.GetValue("PtRatio"), 2000.0f);
  EXPECT_NE(ReadIniText(dir / "s.ini").find("ActNo=2\r\n"), std::string::npos);
}

TEST(SettingGroupMgrTest, KeysBeyondSGCountHoldNoValue) {
  TempFolder dir;
  WriteIniText(dir / "s.ini", MakeGroups(1, 127, 1, 10));
  CSettingGroupMgr g;
  ASSERT_EQ(g.LoadFrom(dir / "s.ini"), 1);
  EXPECT_FLOAT_EQ(g.GetValue(g_SettingKeyNames[9]), 1009.0f);
  EXPECT_FLOAT_EQ(g.GetValue(g_SettingKeyNames[10]), -0.1f);
  std::string before = ReadBytes(dir / "s.ini");
  EXPECT_EQ(g.SetValue(g_SettingKeyNames[10], 1.0f), 0);
  EXPECT_EQ(ReadBytes(dir / "s.ini"), before);
}

struct BadFile {
  const char* name;
  std::string text;
};

TEST(SettingGroupMgrTest, LoadFailsOnBadOrIncompleteFiles) {
  std::string missingValue = MakeGroups(2, 127, 1, 127);
  missingValue.erase(missingValue.rfind("H30ALmt="), std::string("H30ALmt=2078.00\r\n").size());
  std::string missingCommon = MakeGroups(1, 127, 1, 127);
  missingCommon.erase(missingCommon.find("SGCount="), std::string("SGCount=127\r\n").size());
  const BadFile cases[] = {
      {"SGCount above the key table", MakeGroups(1, 127, 1, 128)},
      {"SGCount 0", MakeGroups(1, 127, 1, 0)},
      {"ActNo 0", MakeGroups(2, 127, 0, 127)},
      {"ActNo beyond GroupNum", MakeGroups(2, 127, 3, 127)},
      {"GroupNum 0", MakeGroups(0, 127, 1, 127)},
      {"a group lacks one value", missingValue},
      {"commom lacks SGCount", missingCommon},
      {"fewer names than SGCount", MakeGroups(1, 20, 1, 21)},
  };
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    WriteIniText(dir / "s.ini", c.text);
    std::string before = ReadBytes(dir / "s.ini");
    CSettingGroupMgr g;
    EXPECT_EQ(g.LoadFrom(dir / "s.ini"), 0);
    EXPECT_EQ(g.GetActiveGroup(), -1);
    EXPECT_FLOAT_EQ(g.GetValue("PtRatio"), -0.1f);
    EXPECT_EQ(ReadBytes(dir / "s.ini"), before);
  }
  CSettingGroupMgr g;
  EXPECT_EQ(g.LoadFrom("/nonexistent/settingroup.ini"), 0);
}

bool FailingWriter(const std::string&, const void*, size_t) { return false; }

TEST(SettingGroupMgrTest, FailedWriteReportsFailureAndLaterWritesWork) {
  TempFolder dir;
  WriteIniText(dir / "s.ini", MakeGroups(2, 127, 1, 127));
  CSettingGroupMgr g;
  ASSERT_EQ(g.LoadFrom(dir / "s.ini"), 1);
  CIniFile::FileWriter old = CIniFile::SetFileWriter(&FailingWriter);
  EXPECT_EQ(g.SetValue("PtRatio", 7.0f), 0);
  EXPECT_EQ(g.SetActiveGroup(2), 0);
  EXPECT_EQ(g.GetActiveGroup(), 1);
  CIniFile::SetFileWriter(old);
  EXPECT_FLOAT_EQ(g.GetValue("PtRatio"), 1000.0f);  // memory still matches the file
  EXPECT_EQ(g.SetValue("CtRatio", 8.0f), 1);
  std::string text = ReadIniText(dir / "s.ini");
  EXPECT_NE(text.find("CtRatio=8.00\r\n"), std::string::npos);
  EXPECT_NE(text.find("PtRatio=1000.00\r\n"), std::string::npos);
}

}  // namespace
