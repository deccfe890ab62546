// The measurement-point and limit settings page in the running instrument: a setting changed by
// keys and saved behind the password is stored, and shown again after the program restarted.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "python_ini.h"
#include "settings_run_fixture.h"

namespace settingsrun {
namespace {

// The capacity field and the voltage level list of tab 0.
constexpr gui::Rect kLevelAndCapacity{150, 294, 238, 366};

// "10KV" → "35KV" by keys, saved with the password typed on the keyboard: TKPQCfg.ini holds the
// level's capacity; after SIGTERM and a new start on the same folders the page shows the saved
// level and capacity again.
TEST_F(SettingsPagesRun, AVoltageLevelSavedByKeysOutlivesARestart) {
  Start();
  Touch(kPointItem);
  const std::vector<uint32_t> shipped = Region(kLevelAndCapacity);
  ASSERT_FALSE(shipped.empty());
  // Down to the level list, open it, one level down, close it; Down to Save, OK.
  for (int i = 0; i < 5; ++i) Panel("key press 40");
  for (const char* key : {"key press 13", "key press 40", "key press 13", "key press 40"}) Panel(key);
  Touch("key press 13");
  for (const std::string& touch : PasswordTouches(KX_FACTORY_SETTINGS_PASSWORD)) Panel(touch);
  ASSERT_TRUE(Run().WaitUntil([&] {
    return pythoncheck::ReadIniValue(m_Folders.ProgramFile("TKPQCfg.ini"), "SysInfor", "minVA") == "250.00";
  })) << "the capacity of 35 kV was not stored";
  const std::vector<uint32_t> saved = Region(kLevelAndCapacity);
  EXPECT_NE(saved, shipped);

  Restart();
  Touch(kPointItem);
  EXPECT_EQ(Region(kLevelAndCapacity), saved);
  EXPECT_EQ(pythoncheck::ReadIniValue(m_Folders.ProgramFile("TKPQCfg.ini"), "SysInfor", "minVA"), "250.00");
  EXPECT_EQ(pythoncheck::ReadIniValue(m_Folders.ProgramFile("settingroup.ini"), "<active group>", "VolClass"), "3.00");
  EXPECT_EQ(Run().Stop(SIGTERM), 0);
}

}  // namespace
}  // namespace settingsrun
